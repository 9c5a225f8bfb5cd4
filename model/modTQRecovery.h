#pragma once
// Recovery copies of unsaved scores.
//
// When the program is ended from outside (a log-out, a closed terminal, a
// signal) no one can be asked whether the changes to the score are to be
// kept: the score is written whole to a recovery copy in the user folder,
// with the name it had, and the next start offers it. Each run's copy is a
// file of its own, so that two windows ended together both keep theirs; a
// start offers the oldest.
#include <string>

#include "model/modTQMainScore.h"

struct TRecoveryCopy {
    std::string score; // the copy; "" when there is none
    std::string name;  // the score's file name when it was kept; "Untitled" for a new score
};

// The folder of the copies, with a trailing separator.
std::string RecoveryFolder();
// Writes main's score and its name to a new copy, both through the atomic
// writer and synced to the disk. False when either could not be written
// (reported by string id; nothing half-written stays).
bool WriteRecoveryCopy(TMainScore* main);
// The oldest copy an earlier run left; score "" when there is none.
TRecoveryCopy OldestRecoveryCopy();
// Removes a copy and its name.
void RemoveRecoveryCopy(const TRecoveryCopy& copy);
