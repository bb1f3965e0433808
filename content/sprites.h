// The interface's pictures, drawn in code into RGBA8 pixel sprites: bar fills, the choice tips
// (a banner with the way's name and one to three marks for the era band), the haptics and sound
// switches (on / off), the coin, the tap hint and the button faces. Text inside pictures is drawn
// from the built-in font atlas. Each sprite is made once per process and shared.
#pragma once

#include <array>

#include "engine/ui/sprite.h"

namespace content {

struct Sprites {
  eng::SpriteRef barBack, futureBar, ancientBar;
  std::array<eng::SpriteRef, 3> chooseFuture, chooseAncient;
  eng::SpriteRef vibratorOn, vibratorOff;
  eng::SpriteRef soundOn, soundOff;
  eng::SpriteRef coin;
  eng::SpriteRef hpBack, hpPlayer, hpBoss;
  eng::SpriteRef tapRing;
  eng::SpriteRef claimButton, retryButton, panelBack, cardBack, walletBack, titleShade;
};

const Sprites& sprites();

}  // namespace content
