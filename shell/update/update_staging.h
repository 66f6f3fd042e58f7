#pragma once
// UpdateStaging: the staging folder and journal that make a batch of the update flow commit as a
// whole. Fetched files are written below "<writable>/.keel-staging/" (content files under
// "content/", the version file and the file list at its top); when the batch is complete the
// journal "commit" is written, the content files move into place, then files.txt, then
// version.txt, and the folder goes. A start that finds the journal finishes the moves
// (Recover); one that finds a batch that never reached its journal keeps the staged files whose
// recorded tags the new list still gives (KeptFiles).
//
//   UpdateStaging staging(Application::WritableFolder());
//   staging.Recover(&error);                       // before anything reads the writable folder
//   std::set<std::string> kept = staging.KeptFiles(wanted);
//   ... WriteFileAsync(staging.ContentPath(p), bytes); staging.RecordStaged(p, tag); ...
//   staging.Commit(paths, &error);
//
// One thread at a time (the update flow commits on a worker while nothing else uses the folder).
// The moves are renames inside one file system. Owns nothing but paths; copyable.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace keel::shell {

class UpdateStaging {
public:
    static constexpr const char* FOLDER = ".keel-staging";

    explicit UpdateStaging(std::filesystem::path writableFolder);

    // Where a list entry, and where the version file or file list (by name), is staged.
    std::filesystem::path ContentPath(const std::string& listPath) const;
    std::filesystem::path ControlPath(const std::string& name) const;

    // Finishes the moves of a batch whose journal is complete; does nothing without a journal.
    // False with the system's error text when a move fails (the journal stays for the next try).
    bool Recover(std::string* error);

    // The paths of `wanted` (path -> content tag) whose staged copy was recorded with that tag by
    // an unfinished batch; they need no fetch. Creates the staging folder.
    std::set<std::string> KeptFiles(const std::map<std::string, std::string>& wanted);
    // Records that the content file `listPath` with `tag` is completely staged.
    void RecordStaged(const std::string& listPath, const std::string& tag);

    // Writes the journal naming `contentPaths`, then moves them, files.txt and version.txt into
    // place and removes the staging folder. False with the error text when it fails part-way;
    // Recover finishes it later.
    bool Commit(const std::vector<std::string>& contentPaths, std::string* error);

private:
    bool FinishMoves(const std::vector<std::string>& contentPaths, std::string* error);

    std::filesystem::path m_root;     // the writable folder
    std::filesystem::path m_staging;  // m_root / FOLDER
};

}  // namespace keel::shell
