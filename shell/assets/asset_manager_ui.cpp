// AssetManager's UI members: an image's native size, a sprite loaded into an image, and one-shot
// animator effects with a callback once their clip has played.
#include "platform/engine/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/instantiate.h"
#include "platform/uikit/image.h"
#include "shell/assets/asset_manager.h"
#include "shell/resource/resource_manager.h"

namespace keel::shell {

void AssetManager::SetNativeSize(engine::Object* obj) {
    if (auto* image = dynamic_cast<uikit::Image*>(obj)) image->SetNativeSize();
}

void AssetManager::LoadSpriteSpriteAsset(
    uikit::Image* img, const std::string& path,
    const std::function<void(const std::vector<engine::Sprite*>&)>& func) {
    engine::Sprite* sprite = ResourceManager::Instance().LoadResource<engine::Sprite>(path);
    if (img) img->setSprite(sprite);
    if (func) func({sprite});
}

void AssetManager::PlayAnim(const engine::Object* _anim, engine::GameObject* parent,
                            const std::string& animClip, engine::Vec3 offset,
                            std::function<void(engine::GameObject*)> playFunc, int loops) {
    if (!_anim) return;
    engine::GameObject* copy = engine::Instantiate(_anim);
    if (!copy) throw std::runtime_error("PlayAnim: the effect is not a scene-object template");
    if (!parent || !parent->activeInHierarchy()) {
        engine::Engine::DestroyImmediate(copy);
        return;
    }
    copy->transform()->SetParent(parent->transform(), true);
    copy->transform()->setLocalPosition(offset);
    auto* animator = copy->GetComponent<engine::Animator>();
    if (!animator) throw std::runtime_error("PlayAnim: " + copy->name() + " has no Animator");
    animator->Play(animClip);
    StartCoroutine(PlayCallback(animator, animClip, std::move(playFunc), loops));
}

engine::Routine AssetManager::PlayCallback(engine::Handle<engine::Animator> animator,
                                           std::string animClip,
                                           std::function<void(engine::GameObject*)> playFunc,
                                           int loopnum) {
    float length = 0;
    if (engine::Animator* a = animator.Get())
        for (const engine::AnimationClip& clip : a->runtimeAnimatorController().animationClips)
            if (clip.name == animClip) {
                length = clip.length;
                break;
            }
    co_await engine::WaitForSeconds{length * static_cast<float>(loopnum)};
    engine::Animator* a = animator.Get();
    if (a && playFunc) playFunc(a->gameObject());
}

}  // namespace keel::shell
