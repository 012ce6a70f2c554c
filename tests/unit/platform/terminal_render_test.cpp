/*
 * Checks the bytes that turn one screen model into the next on a terminal. A test builds models,
 * passes the previous one (or null for a first frame) and the new one to RenderScreen, and feeds
 * the bytes to a MiniTerminal, which keeps its cells, cursor and pen between frames. ShowsModel
 * then compares that terminal with the model. Frames must therefore be fed in the order they were
 * rendered, each based on the one fed before it. The display kind and the plain text form are
 * tested directly.
 */
#include "platform/terminal_render.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "platform/cp437.h"

namespace pr {
namespace {

// A small terminal that understands exactly what the renderer may send, and fails on any
// other control byte: so a test sees both what the screen shows and that nothing else came.
class MiniTerminal {
 public:
  // The pen is stored as text with each glyph, so a cell's colours can be compared directly with
  // what AttributeSgr gives for the model's attribute.
  struct Shown {
    char32_t glyph = U' ';
    std::string sgr;
  };

  // Stops at the first byte it does not accept; what came before it has already changed the cells
  // and the cursor.
  testing::AssertionResult Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<uint8_t>(bytes[i]);
      if (b == 0x1B) {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[')
          return testing::AssertionFailure() << "ESC not starting a CSI at " << i;
        size_t j = i + 2;
        while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == '?'))
          ++j;
        if (j >= bytes.size()) return testing::AssertionFailure() << "unfinished CSI";
        const std::string params = bytes.substr(i + 2, j - i - 2);
        if (auto r = Csi(params, bytes[j]); !r) return r;
        ++csis;
        i = j + 1;
        continue;
      }
      if (b < 0x20 || b == 0x7F) return testing::AssertionFailure() << "control byte " << int(b) << " at " << i;
      // The lead byte gives the UTF-8 length, and the mask on the next line keeps its payload
      // bits. For the arrow E2 86 90 the length is 3 and the mask 0x0F, so cp goes 0x2, 0x86,
      // 0x2190.
      size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      char32_t cp = len == 1 ? b : b & (0x3F >> (len - 1));
      for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<uint8_t>(bytes[i + k]) & 0x3F);
      // Code points 0x80 to 0x9F are controls too, even when encoded in two bytes: 0x9B is the
      // one-character form of CSI.
      if (cp >= 0x80 && cp < 0xA0) return testing::AssertionFailure() << "C1 control at " << i;
      // Printing in column 80 leaves col at 81 and nothing wraps here, so the renderer has to send
      // a cursor position before it prints again.
      if (col > ScreenModel::kCols) return testing::AssertionFailure() << "print past the margin";
      cells[row - 1][col - 1] = Shown{cp, sgr};
      ++col;
      ++printed;
      i += len;
    }
    return testing::AssertionSuccess();
  }

  std::array<std::array<Shown, ScreenModel::kCols>, ScreenModel::kRows> cells;
  int row = 1, col = 1;
  bool cursorVisible = true;
  std::string sgr = "none";  // the pen, in the renderer's full form (AttributeSgr)
  int printed = 0;
  int csis = 0;

 private:
  // Takes the parameters an SGR may carry into the pen: a reset, bold, reverse, colours.
  testing::AssertionResult Sgr(const std::string& params) {
    size_t from = 0;
    for (;;) {
      const size_t semi = params.find(';', from);
      // For the last parameter semi is npos, and the huge length makes substr take the rest of the
      // string.
      const int p = std::stoi(params.substr(from, semi - from));
      if (p == 0)
        pen_ = Pen{};
      else if (p == 1)
        pen_.bold = true;
      else if (p == 7)
        pen_.reverse = true;
      else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97))
        pen_.fg = p;
      else if (p >= 40 && p <= 47)
        pen_.bg = p;
      else
        return testing::AssertionFailure() << "SGR " << params;
      if (semi == std::string::npos) break;
      from = semi + 1;
    }
    // Colours come as a pair and without bold or reverse, which belong to the monochrome form. The
    // pen is then written out in full whatever was sent: after 0;37;40 a lone 97 gives 0;97;40, so
    // a shortened change still compares equal to the full form.
    if (pen_.fg >= 0 || pen_.bg >= 0) {
      if (pen_.fg < 0 || pen_.bg < 0 || pen_.bold || pen_.reverse)
        return testing::AssertionFailure() << "a colour pen left half set by " << params;
      sgr = "\x1b[0;" + std::to_string(pen_.fg) + ";" + std::to_string(pen_.bg) + "m";
    } else {
      sgr = std::string("\x1b[0") + (pen_.bold ? ";1" : "") + (pen_.reverse ? ";7" : "") + "m";
    }
    return testing::AssertionSuccess();
  }

  struct Pen {
    // -1 means that no colour was chosen since the last reset, which is how a monochrome pen
    // stays.
    int fg = -1, bg = -1;
    bool bold = false, reverse = false;
  };
  Pen pen_;

  testing::AssertionResult Csi(const std::string& params, char final) {
    switch (final) {
      case 'H': {
        size_t semi = params.find(';');
        // Both coordinates are required, so the short forms that terminals also accept fail the
        // test.
        if (semi == std::string::npos) return testing::AssertionFailure() << "CUP " << params;
        row = std::stoi(params.substr(0, semi));
        col = std::stoi(params.substr(semi + 1));
        if (row < 1 || row > ScreenModel::kRows || col < 1 || col > ScreenModel::kCols)
          return testing::AssertionFailure() << "CUP off the screen " << params;
        return testing::AssertionSuccess();
      }
      case 'm':
        return Sgr(params);
      case 'J':
        if (params == "2") {
          // Erased cells take the current pen, so the renderer must set the blank's colours before
          // it clears. The cursor stays where it was.
          for (auto& r : cells) r.fill(Shown{U' ', sgr});
        } else if (params == "1") {  // from the screen's start through the cursor
          for (int r = 1; r <= row; ++r)
            for (int c = 1; c <= (r == row ? col : ScreenModel::kCols); ++c)
              cells[r - 1][c - 1] = Shown{U' ', sgr};
        } else {
          return testing::AssertionFailure() << "ED " << params;
        }
        return testing::AssertionSuccess();
      case 'h':
      case 'l':
        // Showing and hiding the cursor is the one mode allowed; switching to the alternate
        // screen, for example, would fail.
        if (params != "?25") return testing::AssertionFailure() << "mode " << params;
        cursorVisible = final == 'h';
        return testing::AssertionSuccess();
      default: return testing::AssertionFailure() << "CSI final " << final;
    }
  }
};

// The terminal shows the model: every glyph, every attribute, the cursor.
testing::AssertionResult ShowsModel(const MiniTerminal& t, const ScreenModel& m, bool colour) {
  for (int r = 1; r <= ScreenModel::kRows; ++r) {
    for (int c = 1; c <= ScreenModel::kCols; ++c) {
      const Cell cell = m.At(r, c);
      const auto& shown = t.cells[r - 1][c - 1];
      // Text whose foreground equals its background, such as 0x11, is invisible in colour.
      // Monochrome has no such pair and would reveal it, so a blank is expected there instead. Bit
      // 7 is left out of the background.
      const bool hidden = !colour && (cell.attr & 0x0F) == ((cell.attr >> 4) & 7);
      const char32_t glyph = hidden ? U' ' : Cp437ToUnicode(cell.ch);
      if (shown.glyph != glyph || shown.sgr != AttributeSgr(cell.attr, colour))
        return testing::AssertionFailure() << "cell " << r << "," << c;
    }
  }
  // A frame that ends by printing in column 80 leaves col at 81, so it matches only if the cursor
  // is placed again afterwards.
  if (t.row != m.CursorRow() || t.col != m.CursorCol()) return testing::AssertionFailure() << "cursor";
  if (t.cursorVisible != m.CursorVisible()) return testing::AssertionFailure() << "visibility";
  return testing::AssertionSuccess();
}

TEST(TerminalRenderTest, ControlBytesInCellsComeOutAsTheirGlyphs) {
  ScreenModel model;
  model.MoveTo(3, 10);
  // The length is given because the text contains a zero byte, where a plain C string would end.
  model.WriteGlyphs(std::string("\x1b\x07\x0d\x9b\x00\x0a\x08\x7f\xff[2J", 12));
  model.MoveTo(5, 1);
  const std::string bytes = RenderScreen(nullptr, model, true);
  MiniTerminal t;
  ASSERT_TRUE(t.Feed(bytes));
  EXPECT_TRUE(ShowsModel(t, model, true));
  std::u32string row3;
  for (int c = 10; c < 22; ++c) row3 += t.cells[2][c - 1].glyph;
  EXPECT_EQ(row3, U"←•♪¢ ◙◘⌂\u00a0[2J");
}

TEST(TerminalRenderTest, AttributesBecomeSgrColours) {
  // The low four bits are the foreground and bits 4 to 6 the background. Red and blue trade places
  // between the two numberings: in 0x1E background 1 becomes 44, and foreground 14, bright 6,
  // becomes 93. In monochrome the bright bit gives bold and a background other than black gives
  // reverse.
  struct Case {
    uint8_t attr;
    const char* colour;
    const char* mono;
  } cases[] = {
      {0x07, "\x1b[0;37;40m", "\x1b[0m"},
      {0x1E, "\x1b[0;93;44m", "\x1b[0;1;7m"},  // yellow on blue
      {0x04, "\x1b[0;31;40m", "\x1b[0m"},     // red
      {0x70, "\x1b[0;30;47m", "\x1b[0;7m"},   // the status lines
      {0x8C, "\x1b[0;91;40m", "\x1b[0;1m"},   // blink bit ignored
      {0x3B, "\x1b[0;96;46m", "\x1b[0;1;7m"},
      {0x08, "\x1b[0;90;40m", "\x1b[0;1m"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AttributeSgr(c.attr, true), c.colour) << int(c.attr);
    EXPECT_EQ(AttributeSgr(c.attr, false), c.mono) << int(c.attr);
  }
  ScreenModel model;
  model.SetAttr(0x1E);
  model.WriteGlyphs("Hi");
  MiniTerminal t;
  ASSERT_TRUE(t.Feed(RenderScreen(nullptr, model, true)));
  EXPECT_EQ(t.cells[0][0].sgr, "\x1b[0;93;44m");
  EXPECT_EQ(t.cells[0][1].sgr, "\x1b[0;93;44m");
  // A cell never written has the default attribute 0x07.
  EXPECT_EQ(t.cells[0][2].sgr, "\x1b[0;37;40m");
}

// Only the colour that changes is sent again, and a screen changed whole is cleared and
// drawn again rather than blanked cell by cell: both leave the terminal showing the model.
TEST(TerminalRenderTest, ColourChangesAndNewScreensTakeFewBytes) {
  ScreenModel menu;
  for (int r = 1; r <= 23; ++r) {
    menu.MoveTo(r, 1);
    menu.SetAttr(static_cast<uint8_t>(r % 2 ? 0x0E : 0x0F));
    menu.WriteGlyphs(std::string(60, static_cast<char>(0xC4)));
  }
  MiniTerminal t;
  ASSERT_TRUE(t.Feed(RenderScreen(nullptr, menu, true)));
  ScreenModel board = menu;
  // Blanks the 23 rows of the menu, 1380 drawn cells, which could not be overwritten one by one
  // within the 80 bytes allowed below.
  board.ScrollRect(1, 1, 23, 80, 0, 0x07);
  board.MoveTo(10, 30);
  board.SetAttr(0x0C);
  board.WriteGlyphs("1");
  board.SetAttr(0x0F);
  board.WriteGlyphs(" 2");
  const std::string bytes = RenderScreen(&menu, board, true);
  ASSERT_TRUE(t.Feed(bytes));
  EXPECT_TRUE(ShowsModel(t, board, true));
  EXPECT_LT(bytes.size(), 80u) << testing::PrintToString(bytes);
  // 0x0C and 0x0F share a black background, so only the foreground has to change between the 1 and
  // the 2.
  EXPECT_NE(bytes.find("\x1b[97m 2"), std::string::npos) << "the foreground alone";
}

TEST(TerminalRenderTest, ASecondFrameRedrawsOnlyWhatChanged) {
  ScreenModel first;
  first.MoveTo(1, 1);
  first.Write("Pip-Rush\r\nboard");
  MiniTerminal t;
  ASSERT_TRUE(t.Feed(RenderScreen(nullptr, first, true)));

  ScreenModel second = first;
  second.Set(12, 40, Cell{0xDB, 0x0C});
  // Counts from here, so the full first frame is left out and one changed cell must mean one
  // printed glyph.
  t.printed = 0;
  const std::string bytes = RenderScreen(&first, second, true);
  ASSERT_TRUE(t.Feed(bytes));
  EXPECT_EQ(t.printed, 1);
  EXPECT_TRUE(ShowsModel(t, second, true));
  EXPECT_EQ(RenderScreen(&second, second, true), "");

  ScreenModel third = second;
  // Only the cursor differs now: it must be moved and hidden without any glyph being printed.
  third.MoveTo(20, 5);
  third.ShowCursor(false);
  t.printed = 0;
  ASSERT_TRUE(t.Feed(RenderScreen(&second, third, true)));
  EXPECT_EQ(t.printed, 0);
  EXPECT_TRUE(ShowsModel(t, third, true));
}

// A new screen over the game window, the status lines below it unchanged: the window is
// cleared and drawn, the status lines are not sent again.
TEST(TerminalRenderTest, ANewWindowAboveUnchangedStatusLinesLeavesThemUnsent) {
  for (bool colour : {true, false}) {
    ScreenModel board;
    for (int r = 1; r <= ScreenModel::kRows; ++r)
      for (int c = 1; c <= ScreenModel::kCols; ++c)
        board.Set(r, c, r == 24 ? Cell{'S', 0x70} : r == 25 ? Cell{'U', 0x70}
                                                            : Cell{static_cast<uint8_t>(0xB0 + r % 3), 0x1E});
    MiniTerminal t;
    ASSERT_TRUE(t.Feed(RenderScreen(nullptr, board, colour)));
    ScreenModel closing = board;
    // Leaves rows 24 and 25 as they were, so an erase of the whole screen would force them to be
    // sent again.
    closing.ScrollRect(1, 1, 23, 80, 0, 0x07);
    closing.MoveTo(3, 1);
    closing.SetAttr(0x0F);
    closing.WriteGlyphs("Closing the Door");
    const std::string bytes = RenderScreen(&board, closing, colour);
    ASSERT_TRUE(t.Feed(bytes));
    EXPECT_TRUE(ShowsModel(t, closing, colour));
    // Row 24 is 80 times S and row 25 80 times U; a run of four can come only from redrawing them.
    EXPECT_EQ(bytes.find("SSSS"), std::string::npos) << testing::PrintToString(bytes);
    EXPECT_EQ(bytes.find("UUUU"), std::string::npos) << testing::PrintToString(bytes);
    EXPECT_LT(bytes.size(), 80u) << testing::PrintToString(bytes);
  }
}

// A frame that changes only the status lines, or every row, is drawn the other ways.
TEST(TerminalRenderTest, FramesChangingTheFootOrEverythingAreShownExactly) {
  ScreenModel first;
  first.MoveTo(5, 5);
  first.WriteGlyphs("board");
  ScreenModel foot = first;
  for (int c = 1; c <= ScreenModel::kCols; ++c) foot.Set(25, c, Cell{'x', 0x70});
  ScreenModel all = foot;
  // Every cell changes attribute here, the foot included, so no row can be kept from the frame
  // before.
  all.ScrollRect(1, 1, 25, 80, 0, 0x17);
  all.MoveTo(1, 1);
  all.WriteGlyphs("new");
  MiniTerminal t;
  ASSERT_TRUE(t.Feed(RenderScreen(nullptr, first, true)));
  ASSERT_TRUE(t.Feed(RenderScreen(&first, foot, true)));
  EXPECT_TRUE(ShowsModel(t, foot, true));
  ASSERT_TRUE(t.Feed(RenderScreen(&foot, all, true)));
  EXPECT_TRUE(ShowsModel(t, all, true));
}

TEST(TerminalRenderTest, RandomFramesAreShownExactlyInBothDisplayKinds) {
  // The fixed seed gives the same frames on each run, so a failure can be repeated.
  std::mt19937 gen(7);
  for (bool colour : {true, false}) {
    ScreenModel a, b;
    for (int r = 1; r <= ScreenModel::kRows; ++r)
      for (int c = 1; c <= ScreenModel::kCols; ++c) {
        a.Set(r, c, Cell{static_cast<uint8_t>(gen()), static_cast<uint8_t>(gen())});
        // About two cells in three keep their old content, which mixes short unchanged runs with
        // changed ones.
        b.Set(r, c, gen() % 3 ? a.At(r, c) : Cell{static_cast<uint8_t>(gen()), static_cast<uint8_t>(gen())});
      }
    // The last cell of the screen, where the cursor ends after a full draw only if it is placed
    // there explicitly.
    a.MoveTo(25, 80);
    b.MoveTo(2, 3);
    b.ShowCursor(false);
    MiniTerminal t;
    ASSERT_TRUE(t.Feed(RenderScreen(nullptr, a, colour)));
    EXPECT_TRUE(ShowsModel(t, a, colour));
    ASSERT_TRUE(t.Feed(RenderScreen(&a, b, colour)));
    EXPECT_TRUE(ShowsModel(t, b, colour));
  }
}

TEST(DisplayKindTest, MonochromeWhenAskedOrTheTerminalHasNoColours) {
  struct Case {
    const char* noColor;
    const char* term;
    // 1 is colour and 2 monochrome. An empty noColor counts as not set, while a missing or empty
    // terminal name gives monochrome.
    int kind;
  } cases[] = {
      {nullptr, "xterm-256color", 1}, {nullptr, "xterm", 1},   {nullptr, "linux", 1},
      {nullptr, "screen", 1},         {nullptr, "tmux-256color", 1}, {nullptr, "rxvt-unicode", 1},
      {nullptr, "ansi", 1},           {"", "xterm", 1},        {"1", "xterm-256color", 2},
      {nullptr, "dumb", 2},           {nullptr, "vt100", 2},   {nullptr, "vt52", 2},
      {nullptr, "xterm-mono", 2},     {nullptr, nullptr, 2},   {nullptr, "", 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DisplayKindFor(c.noColor, c.term), c.kind) << (c.term ? c.term : "(none)");
}

TEST(TerminalRenderTest, PlainTextKeepsTheWindowsWordsWithoutControls) {
  ScreenModel model;
  model.MoveTo(3, 5);
  model.WriteGlyphs("Drop file not found");
  model.MoveTo(5, 1);
  model.WriteGlyphs(std::string("\x1b[2J\x07", 5));
  model.MoveTo(24, 1);
  model.WriteGlyphs("status line");
  // Rows 1 and 2 become empty lines, and column 5 becomes four leading spaces. Trailing blanks and
  // the empty rows after the last text are dropped, and row 24 lies outside the window, so its
  // text is missing.
  EXPECT_EQ(PlainText(model), "\r\n\r\n    Drop file not found\r\n\r\n←[2J•\r\n");
  EXPECT_EQ(PlainText(ScreenModel{}), "");
}

}  // namespace
}  // namespace pr
