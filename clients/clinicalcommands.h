#pragma once

class Tmainform;

namespace clients {

// Attaches the clinical reports, the body chart, the treatment notes and
// the attached documents: the main window's commands and the case notes'
// hooks.
void attachClinicalCommands(Tmainform& main);

}  // namespace clients
