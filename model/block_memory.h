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

// Offers the whole huge pages inside a block that is about to be filled to the
// kernel (Linux): first touches of fresh memory are costly here, one fault per
// 2 MiB instead of per 4 KiB. Advice only; does nothing elsewhere.
void AdviseHugePages(void* data, std::size_t bytes);

}  // namespace vorlan::model
