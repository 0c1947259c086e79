#pragma once
// For pinning that no panel of a screen can be copied: its hooks and motions are bound to it, so a
// copy would answer for the one it came from.

#include <type_traits>

namespace testsupport {

template <class... P>
inline constexpr bool noneCopyable = ((!std::is_copy_constructible_v<P> && !std::is_copy_assignable_v<P>) && ...);

}  // namespace testsupport
