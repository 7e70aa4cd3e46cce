// Memory blocks for PodList: small ones from malloc, large ones (Linux) as
// their own mappings that grow by moving pages and use huge pages.
#pragma once

#include <cstddef>

namespace vorlan::model {

// Resizes the block at `data` (nullptr for none) of `oldBytes` capacity, whose
// first `usedBytes` are kept, to at least `newBytes` (0 frees it). Returns the
// block and sets `newBytes` to the capacity it really has. Throws
// std::bad_alloc when the memory cannot be had; the old block is then intact.
void* BlockResize(void* data, std::size_t oldBytes, std::size_t usedBytes, std::size_t& newBytes);
void BlockFree(void* data, std::size_t bytes);

}  // namespace vorlan::model
