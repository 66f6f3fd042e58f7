// Parsing the autopilot's JSON timeline into actions, with a message naming the entry at fault.
#include "app/autopilot/autopilot_timeline.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/engine/json_reader.h"

namespace keel::app {
namespace {

using Kind = AutopilotAction::Kind;

// One row of the timeline's grammar. The name serves both as the JSON key that selects the action
// and as the word used in log messages.
struct Verb {
    const char* name;
    Kind kind;
    std::set<std::string> options;  // the keys allowed beside the verb
};

// The single table behind both parsing and VerbOf, so a new action needs a row here as well as its
// case in ParseEntry. It is built on first use and not changed afterwards, which keeps pointers to
// its rows valid.
const std::vector<Verb>& Verbs() {
    static const std::vector<Verb> verbs = {
        {"click", Kind::Click, {}},
        {"hold", Kind::Hold, {"seconds"}},
        {"drag", Kind::Drag, {"to", "by", "steps"}},
        {"type", Kind::Type, {"text", "submit"}},
        {"touch", Kind::Touch, {"at"}},
        {"wait_frames", Kind::WaitFrames, {}},
        {"wait_seconds", Kind::WaitSeconds, {}},
        {"wait_for", Kind::WaitFor, {"timeout"}},
        {"snapshot", Kind::Snapshot, {}},
    };
    return verbs;
}

// Thrown inside one entry's parse; caught and prefixed with the entry number.
struct EntryError {
    std::string what;
};

// Checks the form alone. The key is passed in just to name the culprit in the message.
std::string Path(const nlohmann::json& value, const std::string& key) {
    if (!value.is_string() || value.get<std::string>().empty())
        throw EntryError{"'" + key + "' must be an object path (a non-empty text)"};
    return value.get<std::string>();
}

// The type test must come first: reading a double from a text would throw the JSON library's own
// exception, which ParseTimeline does not catch as an EntryError. Zero, negative and non-finite
// values are refused.
double Seconds(const nlohmann::json& value, const std::string& key) {
    if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() <= 0)
        throw EntryError{"'" + key + "' must be a number of seconds above 0"};
    return value.get<double>();
}

// Accepts 1 to 1000000. The value is read as 64 bits and range-checked before it is narrowed, so
// 3000000000 is refused and not wrapped into an int. A number written as 2.0 is refused too, as it
// is not stored as an integer.
int Count(const nlohmann::json& value, const std::string& key) {
    if (!value.is_number_integer() || value.get<int64_t>() < 1 || value.get<int64_t>() > 1000000)
        throw EntryError{"'" + key + "' must be a whole number from 1 up"};
    return value.get<int>();
}

// Works in three passes: find the one verb, refuse keys that do not belong to it, then read and
// check the values. Any fault leaves by throwing EntryError, so no half-filled action is returned.
AutopilotAction ParseEntry(const nlohmann::json& entry) {
    if (!entry.is_object()) throw EntryError{"an action must be a JSON object"};
    const Verb* verb = nullptr;
    for (const Verb& v : Verbs()) {
        // The loop goes on after a match, so that an entry with both "click" and "hold" is refused
        // and not quietly read as one of them.
        if (!entry.contains(v.name)) continue;
        if (verb) throw EntryError{std::string("one action per entry, not both '") + verb->name +
                                   "' and '" + v.name + "'"};
        verb = &v;
    }
    if (!verb)
        throw EntryError{"no action (click, hold, drag, type, touch, wait_frames, wait_seconds, "
                         "wait_for or snapshot)"};
    // Catches misspelt and misplaced keys, which would otherwise be ignored: "seconds" beside
    // "click" fails with "unknown key 'seconds' for click".
    for (const auto& [key, value] : entry.items())
        if (key != verb->name && !verb->options.contains(key))
            throw EntryError{"unknown key '" + key + "' for " + verb->name};

    // Optional keys that are absent keep the defaults of AutopilotAction, such as 10 steps for a
    // drag and submit = true for a type.
    AutopilotAction a;
    a.kind = verb->kind;
    const nlohmann::json& main = entry.at(verb->name);
    switch (a.kind) {
        case Kind::Click:
            a.path = Path(main, "click");
            break;
        case Kind::Hold:
            a.path = Path(main, "hold");
            // Required because the field's default of 0 would release the press on the very next
            // frame.
            if (!entry.contains("seconds")) throw EntryError{"hold needs 'seconds'"};
            a.seconds = Seconds(entry.at("seconds"), "seconds");
            break;
        case Kind::Drag:
            a.path = Path(main, "drag");
            // The two tests are equal when both keys are given and when neither is, so one
            // comparison refuses both cases.
            if (entry.contains("to") == entry.contains("by"))
                throw EntryError{"drag needs either 'to' (an object path) or 'by' ([dx, dy])"};
            if (entry.contains("to")) {
                a.toPath = Path(entry.at("to"), "to");
            } else {
                const nlohmann::json& by = entry.at("by");
                if (!by.is_array() || by.size() != 2 || !by[0].is_number() || !by[1].is_number())
                    throw EntryError{"'by' must be [dx, dy] in screen pixels"};
                a.by = {by[0].get<float>(), by[1].get<float>()};
            }
            // The lower bound of 1 gives each drag at least one move, the one that lands on the
            // target.
            if (entry.contains("steps")) a.steps = Count(entry.at("steps"), "steps");
            break;
        case Kind::Type:
            a.path = Path(main, "type");
            // An empty text is accepted here, unlike an empty path.
            if (!entry.contains("text") || !entry.at("text").is_string())
                throw EntryError{"type needs 'text' (a text)"};
            a.text = entry.at("text").get<std::string>();
            if (entry.contains("submit")) {
                if (!entry.at("submit").is_boolean()) throw EntryError{"'submit' must be true or false"};
                a.submit = entry.at("submit").get<bool>();
            }
            break;
        case Kind::Touch:
            a.fingers = Count(main, "touch");
            if (entry.contains("at")) {
                const nlohmann::json& at = entry.at("at");
                if (!at.is_array() || at.size() != 2 || !at[0].is_number() || !at[1].is_number())
                    throw EntryError{"'at' must be [x, y] in screen pixels"};
                a.at = {at[0].get<float>(), at[1].get<float>()};
            }
            break;
        case Kind::WaitFrames:
            a.frames = Count(main, "wait_frames");
            break;
        case Kind::WaitSeconds:
            a.seconds = Seconds(main, "wait_seconds");
            break;
        case Kind::WaitFor:
            a.path = Path(main, "wait_for");
            // The default of 10 s matters: with the field's own 0 the wait would fail on its first
            // frame unless the object were already there.
            a.seconds = entry.contains("timeout") ? Seconds(entry.at("timeout"), "timeout") : 10;
            break;
        case Kind::Snapshot: {
            // A plain name: the run decides the folder, and a timeline cannot write elsewhere.
            const std::string name = main.is_string() ? main.get<std::string>() : "";
            // A value that is not a text became "" above and fails the length test. Five
            // characters is the shortest name, one before the ending, as in "a.png". Both slash
            // kinds are refused on every platform, and so is a leading dot.
            if (name.size() < 5 || !name.ends_with(".png") ||
                name.find_first_of("/\\") != std::string::npos || name.starts_with("."))
                throw EntryError{"'snapshot' must be a file name ending in .png, without folders"};
            a.text = name;
            break;
        }
    }
    return a;
}

}  // namespace

// The result points at a string literal in the table, so callers may keep it. A kind without a row
// gives "?".
const char* VerbOf(AutopilotAction::Kind kind) {
    for (const Verb& v : Verbs())
        if (v.kind == kind) return v.name;
    return "?";
}

// All or nothing: the first faulty entry ends the parse and the actions read before it are
// dropped. An empty array is valid and gives a timeline that is finished from the start.
std::optional<std::vector<AutopilotAction>> ParseTimeline(const nlohmann::json& timeline,
                                                          std::string* error) {
    if (!timeline.is_array()) {
        *error = "a timeline is a JSON array of actions";
        return std::nullopt;
    }
    std::vector<AutopilotAction> actions;
    for (size_t i = 0; i < timeline.size(); ++i) {
        try {
            actions.push_back(ParseEntry(timeline[i]));
            // Entries count from 1, so index 0 is "entry 1", the same number the error message
            // below and the player's log use.
            actions.back().entry = static_cast<int>(i + 1);
        } catch (const EntryError& e) {
            *error = "entry " + std::to_string(i + 1) + ": " + e.what;
            return std::nullopt;
        }
    }
    return actions;
}

// Reading the JSON and checking the actions both report into why, and the file name is put in
// front once at the end, as in "flow.json: entry 2: type needs 'text' (a text)".
std::optional<std::vector<AutopilotAction>> LoadTimeline(const std::string& file,
                                                         std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *error = file + ": cannot read the file";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string why;
    std::optional<nlohmann::json> json = engine::ReadJson(text.str(), &why);
    std::optional<std::vector<AutopilotAction>> actions;
    // Skipped when the JSON did not parse: actions then stays empty and the shared error line
    // below reports the reader's message.
    if (json) actions = ParseTimeline(*json, &why);
    if (!actions) *error = file + ": " + why;
    return actions;
}

}  // namespace keel::app
