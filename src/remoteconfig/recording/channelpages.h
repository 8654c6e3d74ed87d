#pragma once

// Registers the channel pages (IP channels, analog channels) with the
// window's page table.
namespace ChannelPages {
void registerAll();
}
