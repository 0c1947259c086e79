#pragma once
// Members that framework classes share among themselves but that belong to no public interface
// are declared private and befriend lumen_internal::Access; framework code reaches them through it.
// The game never includes this header.

namespace lumen::lumen_internal {
struct Access;
}
