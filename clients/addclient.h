#pragma once

class Tmainform;

// The main window's "Add" (toolbar, side bar "Add a client", personal page):
// refuses while the current client row is being inserted; otherwise appends
// a row to DataModule2->Patient_search (opening it when closed) registered
// today, and shows the client form on it modally. A failure is shown in an
// information box.
void AddClient(Tmainform& main);
