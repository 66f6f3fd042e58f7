// TextureImage: the borrowed texture and what the renderer samples.
#include "platform/uikit/texture_image.h"

namespace keel::uikit {

void TextureImage::Reflect(engine::FieldTable<TextureImage>& t) {
    t.Base<MaskableGraphic>();
}

void TextureImage::setTexture(engine::FrameTexture* texture) {
    m_texture = texture;
    SetVerticesDirty();
}

TextureRef TextureImage::mainTexture() const {
    const engine::FrameTexture* tex = m_texture.Get();
    if (!tex || tex->width() <= 0 || tex->height() <= 0) return {};
    return {&tex->image(), tex->version()};
}

}  // namespace keel::uikit
