#pragma once

// Catching Ctrl+C and termination requests for a command that runs until stopped.
// Call block_interrupts() before any thread starts, then wait_for_interrupt().
void block_interrupts();
// Returns when SIGINT or SIGTERM arrives (Windows: the console's Ctrl+C, Ctrl+Break or close).
void wait_for_interrupt();
