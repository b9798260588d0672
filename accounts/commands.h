#pragma once

class Tmainform;

namespace accounts {

// Attaches the practitioner payments, the practitioner reports, the
// statistics, the statistical reports and the charts to the main window's
// commands. Called once at start-up.
void attachCommands(Tmainform& main);

}  // namespace accounts
