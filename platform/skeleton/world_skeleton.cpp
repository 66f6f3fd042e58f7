// WorldSkeleton: the scene skeleton component's fields, set-up and per-frame advance.
#include "platform/skeleton/world_skeleton.h"

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"

namespace keel::skeleton {

// Plays a skeleton in the scene by handing the work to a SkeletonPlayer. Initialize gives the
// player the current asset and starts animationName; Update then advances it by the frame time
// multiplied by timeScale. Changing the asset, animationName or loop alone does not touch what is
// playing, since the player receives them in Initialize, while timeScale is read on each update.
void WorldSkeleton::Reflect(engine::FieldTable<WorldSkeleton>& t) {
    using namespace engine;
    t.Field("skeletonDataAsset", &WorldSkeleton::m_dataAsset, Save | Clone | Dump);
    t.Field("animationName", &WorldSkeleton::animationName, Save | Clone | Dump | Script);
    t.Field("loop", &WorldSkeleton::loop, Save | Clone | Dump | Script);
    t.Field("timeScale", &WorldSkeleton::timeScale, Save | Clone | Dump | Script);
}

void WorldSkeleton::setSkeletonDataAsset(engine::SkeletonDataAsset* asset) {
    m_dataAsset.asset = asset;
    m_dataAsset.path = asset ? asset->name() : "";
}

bool WorldSkeleton::Initialize(bool overwrite, bool quiet) {
    m_player.SetDataAsset(m_dataAsset.Get());
    if (!m_dataAsset.Get()) {
        if (!quiet)
            engine::Log::Warning("WorldSkeleton on " + gameObject()->name() +
                                 ": no skeleton data asset");
        // Without an asset the previous skeleton is dropped as well, so the old pose does not
        // outlive a failed set-up.
        m_player.Clear();
        return false;
    }
    return m_player.Initialize(overwrite, animationName, loop);
}

void WorldSkeleton::Start() {
    // Start skips a skeleton already built by a caller.
    if (!m_player.valid() && m_dataAsset.Get()) Initialize(false, true);
}

void WorldSkeleton::Update() { m_player.Advance(engine::Time::deltaTime(), timeScale); }

}  // namespace keel::skeleton
