#pragma once
// The library the serialised configuration and table classes belong to, as recorded in their
// binary (NRBF) form. Writers record it; readers accept any library name.

namespace keel::shell {

inline constexpr const char* RESOURCE_LIBRARY = "Resource, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

}  // namespace keel::shell
