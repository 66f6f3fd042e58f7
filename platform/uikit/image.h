#pragma once
// Image: a graphic that shows a sprite (or a plain colour without one), whole or filled to a
// fraction along a direction or an angle.
//
//   auto* img = go->AddComponent<Image>();
//   img->setSprite(atlas->GetSprite("hp_bar"));
//   img->setType(ImageType::Filled);
//   img->setFillMethod(FillMethod::Horizontal);
//   img->setFillAmount(0.25f);     // the mesh covers the left quarter
//   img->SetNativeSize();          // the rectangle takes the sprite's pixel size
//
// Main thread only. The sprite is an asset owned by its bundle or atlas: the image holds it
// weakly and draws a plain rectangle once it is gone.

#include "platform/engine/asset_path.h"
#include "platform/engine/assets.h"
#include "platform/uikit/graphic.h"
#include "platform/uikit/layout.h"

namespace keel::uikit {

// Sliced draws as Simple (sprites here carry no borders); Tiled repeats the sprite at its native
// size from the bottom-left corner.
enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

// fillOrigin values per method. Horizontal: Left 0, Right 1; Vertical: Bottom 0, Top 1;
// Radial90: the corner BottomLeft 0, TopLeft 1, TopRight 2, BottomRight 3; Radial180 and
// Radial360: the edge Bottom 0, Left 1, Top 2, Right 3.

class Image : public MaskableGraphic, public LayoutSource {
public:
    // Layout fields: the graphic's, "sprite" (a sprite's path), "type", "fillMethod",
    // "fillOrigin", "fillAmount", "fillClockwise", "preserveAspect".
    static void Reflect(engine::FieldTable<Image>& t);

    engine::Sprite* sprite() const { return m_sprite.Get(); }
    void setSprite(engine::Sprite* sprite);
    ImageType type() const { return m_type; }
    void setType(ImageType type);
    FillMethod fillMethod() const { return m_fillMethod; }
    void setFillMethod(FillMethod method);
    int fillOrigin() const { return m_fillOrigin; }
    void setFillOrigin(int origin);
    float fillAmount() const { return m_fillAmount; }
    void setFillAmount(float amount);  // clamped to 0..1
    bool fillClockwise() const { return m_fillClockwise; }
    void setFillClockwise(bool on);
    bool preserveAspect() const { return m_preserveAspect; }
    void setPreserveAspect(bool on);

    // Sizes the rectangle to the sprite's pixel size (nothing without a sprite).
    void SetNativeSize();

    void OnPopulateMesh(VertexMesh& mesh) override;
    // The sprite's whole image (none without a sprite).
    TextureRef mainTexture() const override;

    // Layouts: the sprite's native size is preferred (0 without a sprite).
    float LayoutPreferred(int axis) override;

private:
    // Layouts name the sprite by path; the asset is resolved when the layout is built.
    engine::AssetPath<engine::Sprite> spritePath() const { return m_sprite; }
    void setSpritePath(engine::AssetPath<engine::Sprite> p);

    engine::AssetPath<engine::Sprite> m_sprite;
    ImageType m_type = ImageType::Simple;
    FillMethod m_fillMethod = FillMethod::Radial360;
    int m_fillOrigin = 0;
    float m_fillAmount = 1;
    bool m_fillClockwise = true;
    bool m_preserveAspect = false;
};

}  // namespace keel::uikit
