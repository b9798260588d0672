#pragma once

class Tmainform;

namespace billing {

// Gives the main window's commands of the practice's books their windows:
// the paying-in slips, the suppliers, the expenditure and income accounts.
void attachBookCommands(Tmainform& main);

}  // namespace billing
