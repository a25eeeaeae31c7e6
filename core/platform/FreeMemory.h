#pragma once
// Giving memory that was freed back to the system.

namespace quorvel {

// Returns to the system the pages of freed memory the allocator keeps for reuse, in every
// thread's pool. Costs a walk over the free memory: for after a burst, not for every
// allocation. Does nothing where the allocator offers no such call.
void giveFreeMemoryBack();

}  // namespace quorvel
