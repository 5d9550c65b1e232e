#pragma once
// Every act a step may play, a row each. A new act is a row here and its
// handler in Runner; the enum, the draw, the check of whether it fits and the
// logs all come from the row.
//
//   X(act, name, side, fits, weights, handler, a, b, c)
//     side     User, or World (a fault; no crash or failing file step inside it)
//     fits     when it fits the program's state; a step that does not is a no-op
//              (a cut-down script keeps steps whose moment has gone)
//     weights  how often it is drawn with the program stopped, LoginWindow open,
//              MainWindow open: drawn(stopped, login, main), or a rule while stopped
//     handler  the Runner method that plays it
//     a, b, c  what the step's numbers mean to it ("": nothing)
//
// Each moment draws in the order of the rows (MainWindow's world acts aside:
// see drawOrder); every seed played so far depends on that order and on the
// weights.
#define VORDA_SIM_ACTS(X)                                                                                    \
    /* Every question answered from the step's answers. */                                                   \
    X(Start, "start", User, whenStopped, drawn(60, 0, 0), start, "", "", "")                                 \
    /* Register (the password typed twice) or sign in, with the right or a wrong name or password. */        \
    X(SignIn, "sign-in", User, atLogin, drawn(0, 40, 0), signInOrRegister, "name", "password", "tick+typo")  \
    X(CloseLogin, "close-login", User, atLogin, drawn(0, 4, 0), closeLogin, "", "", "")                      \
    X(Add, "add", User, inMainWindow, drawn(0, 0, 22), addEntry, "library", "text", "")                      \
    X(Update, "update", User, inMainWindow, drawn(0, 0, 10), updateEntry, "library", "row", "field")         \
    X(Delete, "delete", User, inMainWindow, drawn(0, 0, 8), deleteEntries, "library", "row", "second-row")   \
    X(Drag, "drag", User, inMainWindow, drawn(0, 0, 5), dragEntry, "library", "from", "to")                  \
    X(Search, "search", User, inMainWindow, drawn(0, 0, 3), search, "library", "text", "")                   \
    X(Import, "import", User, inMainWindow, drawn(0, 0, 8), importFile, "library", "kind", "lines")          \
    X(Export, "export", User, inMainWindow, drawn(0, 0, 3), exportFile, "library", "where", "")              \
    /* The custom columns' titles. */                                                                        \
    X(Titles, "titles", User, inMainWindow, drawn(0, 0, 3), saveTitles, "", "", "")                          \
    X(Home, "home", User, inMainWindow, drawn(0, 0, 3), switchHome, "", "", "")                              \
    X(ChangePassword, "change-password", User, inMainWindow, drawn(0, 0, 6), changePassword, "old", "",      \
      "typo")                                                                                                \
    X(SignOut, "sign-out", User, inMainWindow, drawn(0, 0, 5), signOut, "", "", "")                          \
    /* MainWindow's close button: the program ends. */                                                       \
    X(Close, "close", User, inMainWindow, drawn(0, 0, 7), closeProgram, "", "", "")                          \
    /* A store file flipped, truncated or deleted, now and then under MainWindow. */                         \
    X(Damage, "damage", World, stoppedOrInMainWindow, drawn(8, 0, 1), damage, "file", "how", "where")        \
    /* A backup copied over a store file by hand, or the user's own copy of data.edb. */                     \
    X(HandCopy, "hand-copy", World, stoppedOrInMainWindow, drawn(6, 0, 1), copyBackByHand, "file", "backup", \
      "own-copy")                                                                                            \
    /* The folder moves to another Windows user, or back. */                                                 \
    X(OtherComputer, "other-computer", World, whenStopped, drawn(3, 0, 0), moveToOtherComputer, "", "", "")  \
    X(ReadOnly, "read-only", World, anyTime, drawn(4, 2, 2), switchReadOnly, "", "", "")                     \
    X(NoHardLinks, "no-hard-links", World, anyTime, drawn(3, 0, 1), switchHardLinks, "", "", "")             \
    X(Days, "days", World, anyTime, drawn(6, 2, 2), passDays, "days", "", "")                                \
    /* A second copy of the program adds an entry or changes the password while this one runs. */            \
    X(SecondProgram, "second-program", World, inMainWindow, drawn(0, 0, 3), secondProgram, "library",        \
      "password-change", "")                                                                                 \
    /* The user leaves: the session locked. */                                                               \
    X(Away, "away", World, inMainWindow, drawn(0, 0, 3), leave, "", "", "")                                  \
    /* The version before today's (sealed entries in layout 1, PBKDF2 verifiers) installed on an empty */    \
    /* folder, or today's replaces it; a quarter of the folders start with it. */                            \
    X(Version, "version", World, whenStopped,                                                                \
      drawnByRule(versionWeight, "30 on an empty folder, 4 back to today's"), switchVersion, "", "", "")     \
    /* An empty folder gets the files of the first versions: entries under the access password alone, */     \
    /* the login password as typed. */                                                                       \
    X(OldestFolder, "oldest-folder", World, onEmptyFolder,                                                   \
      drawnByRule(oldestFolderWeight, "12 on an empty folder"), oldestFolder, "entries", "", "")             \
    /* The user copies data.edb out of the folder to keep it, to put it back by hand later. */               \
    X(KeepCopy, "keep-copy", World, whenStopped, drawn(3, 0, 0), keepCopy, "", "", "")

// The act's enumerator, for VORDA_SIM_ACTS.
#define VORDA_SIM_ACT_ENUMERATOR(act, ...) act,
