#pragma once
// ComponentListText: the component types a layout may name, with the fields it may set and
// their value types, read from the reflection table (`keel pack --list-components`; the copy in
// docs/components.md is checked against it by a test).
//
//   std::cout << ComponentListText();   // "## Collider\n\n| field | value |\n..."
//
// Main thread, after the component types are registered.

#include <string>

namespace keel::app::pack {

// Markdown: one section per registered type (sorted by name) listing its layout fields.
std::string ComponentListText();

}  // namespace keel::app::pack
