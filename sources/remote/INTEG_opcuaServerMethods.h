#pragma once
// The seven methods of a deck's OPC UA server, in "namespace_method" under the folder
// "server_methods": "method_reset", "method_integ_cint", "method_run", "method_save_state",
// "method_restore_state", "method_setbus", "method_getbus". Each takes one String ("MyInput")
// and answers one String ("MyOutput"); "method_save_state" answers an array of Strings, the
// text of "state_out.rpt" in pieces of 50,000 characters (n / 50000 + 1 pieces for n characters,
// so an exact multiple ends with an empty piece).
//
// Rules a caller must know:
// - The state files are "state_in.rpt" (RESTORESTATE writes the client's text there, then the
//   deck restores from it) and "state_out.rpt" (SAVESTATE), in the working folder. A state
//   file that cannot be written (RESTORESTATE) or read back (SAVESTATE) fails the method, and
//   so does a RESTORESTATE text that restores nothing (no line names a variable of the deck, or
//   the deck refuses it), with the reason in the log ("RESTORESTATE: nothing restored: ...").
// - A bus text (SETBUS, GETBUS; see INTEG_opcuaBusText.h) longer than the cap set by
//   serverSetBusTextMax answers BadInternalError with the empty text and applies nothing.
// - SETBUS applies the R items (TIME, TSTOP and CINT to the model's time, stop time and
//   interval; a boundary driven by a law keeps its law), then B, I and S, and refreshes each
//   node. GETBUS only reads: it answers the R items first, then B, I and S (an I or B item of a
//   real truncated toward zero); an item the deck has no value of that kind for (an unknown
//   name, a number of a text) stays without a value and the call answers BadInternalError.
// - Every method runs the deck to completion inside the call; nothing escapes as an exception.
#include <cstddef>
#include <cstdint>

// Adds the seven method nodes to opcuaServer; false when one was refused.
bool serverAddMethods(std::uint16_t nsObject, std::uint16_t nsMethod);

// The longest bus text accepted (16 MiB until set).
void serverSetBusTextMax(std::size_t bytes);
