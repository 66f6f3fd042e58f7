#pragma once
// PackError: the reason the content build stops, naming the file at fault.
//
//   throw PackError(rulesFile, "bundle 'ui' names the unknown dependency 'comon'");
//   // what(): "content/demo/bundles.json: bundle 'ui' names the unknown dependency 'comon'"
//
// Thrown inside the content build and caught at its edge (BuildContent), which reports what().

#include <stdexcept>
#include <string>

namespace keel::app::pack {

class PackError : public std::runtime_error {
public:
    PackError(const std::string& file, const std::string& what)
        : std::runtime_error(file + ": " + what) {}
};

}  // namespace keel::app::pack
