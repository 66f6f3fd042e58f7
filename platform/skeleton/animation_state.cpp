// AnimationState: track time keeping with loop seams, event windows, the notice queue, and
// applying bone timelines (linear and stepped keys) over the setup pose.
#include "platform/skeleton/animation_state.h"

#include <algorithm>
#include <cmath>

namespace keel::skeleton {

namespace {

// The timeline's value at time t: held before the first and after the last key.
void Sample(const BoneTimeline& tl, float t, float* a, float* b) {
    const auto& k = tl.keys;
    if (t <= k.front().time) {
        *a = k.front().a, *b = k.front().b;
        return;
    }
    auto next = std::upper_bound(k.begin(), k.end(), t,
                                 [](float time, const BoneKey& key) { return time < key.time; });
    if (next == k.end()) {
        *a = k.back().a, *b = k.back().b;
        return;
    }
    const BoneKey& p = *(next - 1);
    if (p.curve == CurveKind::Stepped) {
        *a = p.a, *b = p.b;
        return;
    }
    const float f = (t - p.time) / (next->time - p.time);
    *a = p.a + (next->a - p.a) * f;
    *b = p.b + (next->b - p.b) * f;
}

}  // namespace

float TrackEntry::AnimationTime() const {
    const float d = animation->duration;
    if (d <= 0) return 0;
    if (!loop) return std::min(time, d);
    const float t = std::fmod(time, d);
    // The frame a loop ends shows the end pose, not the start of the next loop.
    return t == 0 && time > 0 ? d : t;
}

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data)
    : m_data(std::move(data)) {}

TrackEntry* AnimationState::SetAnimation(int track, std::string_view name, bool loop) {
    const Animation* anim = m_data->FindAnimation(name);
    if (!anim || track < 0) return nullptr;
    if (track >= static_cast<int>(m_tracks.size())) m_tracks.resize(track + 1);
    EndTrack(track);
    m_tracks[track] = TrackEntry{anim, loop};
    Queue(NoticeKind::Start, track, m_tracks[track]);
    if (!m_draining) Drain();
    return &m_tracks[track];
}

TrackEntry* AnimationState::current(int track) {
    if (track < 0 || track >= static_cast<int>(m_tracks.size())) return nullptr;
    return m_tracks[track].animation ? &m_tracks[track] : nullptr;
}

void AnimationState::EndTrack(int track) {
    TrackEntry& e = m_tracks[track];
    if (e.animation) Queue(NoticeKind::End, track, e);
    e = TrackEntry{};
}

void AnimationState::ClearTrack(int track) {
    if (!current(track)) return;
    EndTrack(track);
    if (!m_draining) Drain();
}

void AnimationState::ClearTracks() {
    for (int i = 0; i < trackCount(); ++i)
        if (m_tracks[i].animation) EndTrack(i);
    if (!m_draining) Drain();
}

void AnimationState::Queue(NoticeKind kind, int track, const TrackEntry& e, const EventData* ev) {
    m_queue.push_back({kind, track, e.animation->name, e.loops, ev});
}

void AnimationState::QueueEvents(int track, const TrackEntry& e, float from, float to,
                                 bool fromIncluded) {
    for (const EventData& ev : e.animation->events)
        if ((ev.time > from || (fromIncluded && ev.time == from)) && ev.time <= to)
            Queue(NoticeKind::Event, track, e, &ev);
}

void AnimationState::Advance(int track, float delta) {
    TrackEntry& e = m_tracks[track];
    const float step = delta * e.timeScale;
    if (step <= 0) return;
    const float d = e.animation->duration;
    if (!e.loop) {
        if (e.loops > 0) return;  // done: holds its last pose until replaced
        QueueEvents(track, e, e.time, std::min(e.time + step, d), e.includeStart);
        e.includeStart = false;
        e.time += step;
        if (e.time >= d) {
            e.loops = 1;
            Queue(NoticeKind::Complete, track, e);
        }
        return;
    }
    if (d <= 0) {  // a looping animation without length completes once per update
        QueueEvents(track, e, 0, 0, true);
        e.time += step;
        ++e.loops;
        Queue(NoticeKind::Complete, track, e);
        return;
    }
    // Walk the window loop by loop: events to each seam, Complete, then on from time 0.
    float local = std::clamp(e.time - d * static_cast<float>(e.loops), 0.0f, d);
    float left = step;
    while (left > 0) {
        if (local + left < d) {
            QueueEvents(track, e, local, local + left, e.includeStart);
            e.includeStart = false;
            break;
        }
        QueueEvents(track, e, local, d, e.includeStart);
        left -= d - local;
        ++e.loops;
        Queue(NoticeKind::Complete, track, e);
        local = 0;
        e.includeStart = true;  // the next loop's window starts at (and includes) time 0
    }
    e.time += step;
}

void AnimationState::Update(float delta) {
    const float scaled = delta * timeScale;
    if (scaled > 0)
        for (int i = 0; i < trackCount(); ++i)
            if (m_tracks[i].animation) Advance(i, scaled);
    Drain();
}

void AnimationState::Drain() {
    m_draining = true;
    try {
        // By index: a listener may queue more notices (setting an animation), heard in turn.
        for (size_t i = 0; i < m_queue.size(); ++i) {
            const AnimationNotice notice = m_queue[i];
            std::vector<Listener> listeners = m_listeners;  // listeners may (un)listen
            for (const Listener& l : listeners)
                if (l.kind == notice.kind) l.fn(notice);
        }
    } catch (...) {
        m_queue.clear();
        m_draining = false;
        throw;
    }
    m_queue.clear();
    m_draining = false;
}

void AnimationState::Apply(Skeleton& skeleton) const {
    skeleton.SetBonesToSetupPose();
    std::vector<BonePose>& bones = skeleton.bones();
    const SkeletonData& data = skeleton.data();
    for (const TrackEntry& e : m_tracks) {
        if (!e.animation) continue;
        const float t = e.AnimationTime();
        for (const BoneTimeline& tl : e.animation->timelines) {
            if (tl.keys.empty() || tl.bone >= static_cast<int>(bones.size())) continue;
            const BoneData& setup = data.bones[tl.bone];
            BonePose& p = bones[tl.bone];
            float a = 0, b = 0;
            Sample(tl, t, &a, &b);
            // A higher track's timeline replaces what a lower one set for the same property.
            switch (tl.property) {
                case BoneProperty::Rotate: p.rotation = setup.rotation + a; break;
                case BoneProperty::Translate: p.x = setup.x + a, p.y = setup.y + b; break;
                case BoneProperty::Scale: p.scaleX = setup.scaleX * a, p.scaleY = setup.scaleY * b; break;
            }
        }
    }
}

int AnimationState::Listen(NoticeKind kind, std::function<void(const AnimationNotice&)> fn) {
    m_listeners.push_back({m_nextId, kind, std::move(fn)});
    return m_nextId++;
}

void AnimationState::Unlisten(int id) {
    std::erase_if(m_listeners, [id](const Listener& l) { return l.id == id; });
}

void AnimationState::UnlistenAll() { m_listeners.clear(); }

}  // namespace keel::skeleton
