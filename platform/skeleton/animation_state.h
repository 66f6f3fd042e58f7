#pragma once
// AnimationState: the animations a skeleton plays, one per track, advanced by time and applied
// to the skeleton's bones, with start / end / complete / event notices to listeners.
//
//   AnimationState state(data);
//   state.SetAnimation(0, "walk", true);
//   int id = state.Listen(NoticeKind::Complete, [](const AnimationNotice& n) { ... });
//   state.Update(dt);  state.Apply(skeleton);  skeleton.UpdateWorldTransform();
//   state.Unlisten(id);
//
// Order of notices: Start when an animation is set (an animation it replaces gets End first);
// in an update, for each track, the events whose times the update crossed, in time order, and
// Complete at the end of each loop (events at the loop seam: those at the end before Complete,
// those at time 0 after it); End when the animation is replaced or its track cleared. Events
// are taken from (last time, new time] (the first update of an animation includes time 0); a
// zero or negative delta fires nothing. Notices are queued and delivered after the update's
// time keeping, so a listener may set animations or listen and unlisten. A listener's exception
// propagates to the caller of Update after the queue is dropped.
// Main thread (or the thread that owns it). Holds its data by shared pointer.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/skeleton/skeleton.h"
#include "platform/skeleton/skeleton_data.h"

namespace keel::skeleton {

enum class NoticeKind { Start, End, Complete, Event };

struct AnimationNotice {
    NoticeKind kind;
    int track;
    std::string animation;
    int loops = 0;                     // Complete: loops finished so far, counting this one
    const EventData* event = nullptr;  // Event: the key (owned by the skeleton data)
};

struct TrackEntry {
    const Animation* animation = nullptr;
    bool loop = false;
    float timeScale = 1;
    float time = 0;   // seconds played, all loops together
    int loops = 0;    // loops completed
    bool includeStart = true;  // the next update's window includes its start (time 0 of a loop)
    // Where in the animation the pose is taken: wrapped for a loop, held at the end otherwise.
    float AnimationTime() const;
};

class AnimationState {
public:
    explicit AnimationState(std::shared_ptr<const SkeletonData> data);

    float timeScale = 1;

    // Plays an animation on a track from its start; nullptr (nothing changes) when the data
    // has no animation of that name.
    TrackEntry* SetAnimation(int track, std::string_view name, bool loop);
    TrackEntry* current(int track);
    void ClearTrack(int track);
    void ClearTracks();
    int trackCount() const { return static_cast<int>(m_tracks.size()); }

    // Advances every track by delta * timeScale * the entry's timeScale, then delivers notices.
    void Update(float delta);
    // Poses the skeleton: bones to the setup pose, then each track in order over the last.
    void Apply(Skeleton& skeleton) const;

    int Listen(NoticeKind kind, std::function<void(const AnimationNotice&)> listener);
    void Unlisten(int id);
    void UnlistenAll();

private:
    void Queue(NoticeKind kind, int track, const TrackEntry& e, const EventData* ev = nullptr);
    void EndTrack(int track);
    void Advance(int track, float delta);
    void QueueEvents(int track, const TrackEntry& e, float from, float to, bool fromIncluded);
    void Drain();

    struct Listener {
        int id;
        NoticeKind kind;
        std::function<void(const AnimationNotice&)> fn;
    };

    std::shared_ptr<const SkeletonData> m_data;
    std::vector<TrackEntry> m_tracks;  // animation nullptr: an empty track
    std::vector<AnimationNotice> m_queue;
    std::vector<Listener> m_listeners;
    int m_nextId = 1;
    bool m_draining = false;
};

}  // namespace keel::skeleton
