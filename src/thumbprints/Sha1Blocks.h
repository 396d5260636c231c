// The SHA-1 compression function over whole 64-byte blocks, in two forms that give the same
// chaining values: the portable one and one that uses the x86 SHA instructions. QrvSha1
// takes the second where the processor has them; tests compare the two.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs `blocks` consecutive 64-byte blocks through the compression function.
void Sha1BlocksPortable(uint32_t state[5], const uint8_t* data, size_t blocks);

// True when this processor has the SHA instructions (checked once).
bool Sha1HasShaInstructions();

// The same with the SHA instructions; only to be called when Sha1HasShaInstructions().
void Sha1BlocksShaInstructions(uint32_t state[5], const uint8_t* data, size_t blocks);
