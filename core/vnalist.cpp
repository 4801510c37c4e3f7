// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/vnalist.h"

#include <stdexcept>
#include <string>

int32_t TVNAList::Add(const TVNAEntry& Item) {
    *CreateAndAdd() = Item;
    return FCount - 1;
}

TVNAEntry* TVNAList::CreateAndAdd() {
    const auto block = static_cast<size_t>(FCount / kBlock);
    if (block == FBlocks.size()) FBlocks.push_back(std::make_unique<TVNAEntry[]>(kBlock));
    TVNAEntry* entry = &FBlocks[block][static_cast<size_t>(FCount % kBlock)];
    *entry = TVNAEntry{};
    ++FCount;
    return entry;
}

void TVNAList::ClearAndFree() {
    // The entries end here; their blocks stay for the next sweep.
    FCount = 0;
}

TVNAEntry* TVNAList::Get(int32_t Index) const {
    if (Index < 0 || Index >= FCount)
        throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
    return &FBlocks[static_cast<size_t>(Index / kBlock)][static_cast<size_t>(Index % kBlock)];
}
