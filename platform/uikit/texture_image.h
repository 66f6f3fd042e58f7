#pragma once
// TextureImage: a graphic that shows a whole FrameTexture (video pictures, pixels drawn at run
// time) stretched over its rectangle, tinted by its colour.
//   view->setTexture(player->target());   view->mainTexture();  // pixels + version to draw
// The texture is borrowed (a handle): once it is gone, or while it holds no pixels, the graphic
// draws its colour alone. Registered as "TextureImage". Main thread only.

#include "platform/engine/frame_texture.h"
#include "platform/uikit/graphic.h"

namespace keel::uikit {

class TextureImage : public MaskableGraphic {
public:
    static void Reflect(engine::FieldTable<TextureImage>& t);

    engine::FrameTexture* texture() const { return m_texture.Get(); }
    void setTexture(engine::FrameTexture* texture);

    TextureRef mainTexture() const override;

private:
    engine::Handle<engine::FrameTexture> m_texture;
};

}  // namespace keel::uikit
