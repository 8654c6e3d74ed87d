#pragma once

// How many device logins the process can hold at once. A login keeps a
// wake-up descriptor in the device library (its threads are shared) for as
// long as it lasts, a socket while it connects or is online, and for a moment the
// connection that fetches its media-port page (counted apart, as those are
// few at a time): past the descriptor
// limit the library's sockets fail, and with them the client's own files,
// database and display connection.
namespace LoginSlots {

// The wake-up descriptor and the socket of one login.
constexpr int DescriptorsPerLogin = 2;
// Media-port pages fetched at once over HTTP, one connection each, as
// devices come online; the others wait for one of these to end.
constexpr int ProbeConnections = 32;
// Left to everything else: files, the database, the display connection,
// live streams, record files, a few extra logins of the add form, and the
// pages above.
constexpr int ReservedDescriptors = 256 + ProbeConnections;

// Start-up: raises the soft descriptor limit to the hard one (nothing in
// the client waits on descriptors with select(), so a high number is
// harmless). Returns the soft limit then in force, -1 when unknown.
long raiseDescriptorLimit();
// The soft descriptor limit in force; -1 when unlimited or unknown.
long descriptorLimit();
// The logins that the soft limit allows besides the reserve; at least 1.
int capacity();

} // namespace LoginSlots
