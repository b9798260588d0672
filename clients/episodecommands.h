#pragma once

class Tmainform;

namespace clients {

// Gives the windows of an episode's end to the main window: the outcome
// measurement form, the episode wizard, the diagnoses, the loans, and the
// editors of the outcome options, outcome codes and diagnosis dictionary.
void attachEpisodeWindows(Tmainform& main);

// The events page's "Assign an outcome measurement for an episode": the
// episode wizard for the current client's episode.
void OpenEpisodeWizard();

}  // namespace clients
