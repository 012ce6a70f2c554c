// The messages of the library, each named after its source file in data/messages:
// 028-doubles.txt is kMsgDoubles, message 28.
#pragma once

namespace pr {

// Gives the library's messages their numbers, which ShowMessage and ShowLibraryMessage take. A
// number is the 1-based place of the entry in the library's index: ReadLibraryMessage looks for
// message 28 at 27 entries from the start. A changed number therefore fetches another text unless
// the library is built anew in the same order. The numbers have gaps, so they cannot be counted
// through.
inline constexpr int kMsgOpeningScreen = 1;
inline constexpr int kMsgTimeBeforeMidnight = 3;
inline constexpr int kMsgColourOrMono = 9;
inline constexpr int kMsgUsage = 10;
inline constexpr int kMsgUnknownDropFile = 11;
inline constexpr int kMsgConfigurationFailed = 13;
inline constexpr int kMsgDropFileNotFound = 15;
inline constexpr int kMsgDropFileFailed = 16;
inline constexpr int kMsgStartFailed = 17;
inline constexpr int kMsgInstructions = 18;
// ShowInstructions puts this up after each full page of 18 lines and waits for a key.
inline constexpr int kMsgMore = 19;
inline constexpr int kMsgLastPage = 20;
// CheckCarrier shows this after it has switched to local mode, so only the local screen gets it.
inline constexpr int kMsgCarrierLost = 21;
inline constexpr int kMsgChatWindow = 22;
inline constexpr int kMsgTimeUsedUp = 23;
inline constexpr int kMsgMainMenu = 25;
inline constexpr int kMsgStandings = 26;
inline constexpr int kMsgGameScreen = 27;
inline constexpr int kMsgDoubles = 28;
inline constexpr int kMsgCalendarText = 30;
inline constexpr int kMsgChooseADay = 31;
inline constexpr int kMsgEnterTheDay = 32;
inline constexpr int kMsgNewMonth = 34;
inline constexpr int kMsgQuitQuestion = 35;
inline constexpr int kMsgHandOver = 39;
inline constexpr int kMsgBoxShutHandsLeft = 40;
inline constexpr int kMsgLeaveQuestion = 41;
inline constexpr int kMsgBoxShutLastHand = 42;
inline constexpr int kMsgExtraDayOffer = 43;
inline constexpr int kMsgPlayedToday = 44;
inline constexpr int kMsgEditorList = 45;
inline constexpr int kMsgEditorForm = 47;
inline constexpr int kMsgBoxShut = 48;
inline constexpr int kMsgThrowAgain = 49;
inline constexpr int kMsgLastHandOver = 50;
inline constexpr int kMsgCalendar = 53;
inline constexpr int kMsgSetupForm = 54;
inline constexpr int kMsgEditorQuestion = 55;
inline constexpr int kMsgLeagueStandings = 59;
inline constexpr int kMsgLeagueMembers = 60;
inline constexpr int kMsgScoresMenu = 61;
inline constexpr int kMsgMonthStandings = 67;
inline constexpr int kMsgMonthMenu = 68;

}  // namespace pr
