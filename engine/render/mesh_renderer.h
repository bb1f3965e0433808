// Draws a mesh made in code with a material at its object's world transform. The shared material
// may be used by many renderers; material() gives this renderer its own copy (made on the first
// request), so changing it changes no other object. Template copies share the mesh and start from
// the source's current material.
#pragma once

#include <memory>

#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace eng {

class MeshRenderer : public Component {
 public:
  MeshRenderer() = default;
  MeshRenderer(MeshPtr mesh, std::shared_ptr<Material> material)
      : mesh_(std::move(mesh)), shared_(std::move(material)) {}
  MeshRenderer(const MeshRenderer& o)
      : Component(o), mesh_(o.mesh_), shared_(o.own_ ? o.own_ : o.shared_), enabled_(o.enabled_) {}
  ENG_COMPONENT(MeshRenderer)

  const MeshPtr& mesh() const { return mesh_; }
  void setMesh(MeshPtr mesh) { mesh_ = std::move(mesh); }

  // The material as set with the scene (possibly shared with other renderers).
  const std::shared_ptr<Material>& sharedMaterial() const { return shared_; }
  // Replaces the shared material and drops this renderer's own copy.
  void setSharedMaterial(std::shared_ptr<Material> m) {
    shared_ = std::move(m);
    own_.reset();
  }
  // This renderer's own material: a copy of the shared one, made on the first call. Null when
  // the renderer has no material at all.
  Material* material() {
    if (!own_ && shared_) own_ = shared_->clone();
    return own_.get();
  }
  // What is drawn: the own copy if one was made, else the shared material.
  const Material* drawnMaterial() const { return own_ ? own_.get() : shared_.get(); }

  bool enabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; }

  // 0..1: how far the drawn colour is pushed towards white (a hit flash); not copied.
  float flash = 0.f;

 private:
  MeshPtr mesh_;
  std::shared_ptr<Material> shared_;
  std::shared_ptr<Material> own_;
  bool enabled_ = true;
};

}  // namespace eng
