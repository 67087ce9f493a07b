// A whole list screen of the demo board as the VGA shows it, against a
// checked-in picture: any pixel that changes shows up here.
//
// After a change meant to alter the picture, look at the new one and check
// it in:  VARNEK_WRITE_REFERENCE=1 build/tests/varnek_vga_tests
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "png_file.h"
#include "screenshots.h"

namespace {

namespace fs = std::filesystem;

TEST(VgaListScreen, MatchesTheReferencePicture) {
  const std::string reference = std::string(VARNEK_SOURCE_DIR) + "/tests/platform/vga/list_screen.png";
  // Record 2 marked, the marker at its last frame (glyph 170, four corner
  // points), on the page of the demo board's first 20 callers.
  screenshots::Shot shot;
  shot.name = "list_screen.png";
  shot.keys = {platform::keys::Extended(80)};
  shot.glyph = 170;
  shot.column = 3;
  shot.row = 5;
  const fs::path board = fs::temp_directory_path() / "varnek-vga-list-screen";
  const screenshots::Screen screen = screenshots::Take(shot, board);
  fs::remove_all(board);
  png_file::Image drawn{platform::vga::kWidth, platform::vga::kHeight, screenshots::Draw(screen, {})};

  if (std::getenv("VARNEK_WRITE_REFERENCE")) {
    png_file::Write(reference, drawn);
    GTEST_SKIP() << "wrote " << reference;
  }
  const png_file::Image expected = png_file::Read(reference);
  ASSERT_EQ(expected.width, drawn.width);
  ASSERT_EQ(expected.height, drawn.height);
  int differing = 0;
  for (int y = 0; y < drawn.height; ++y)
    for (int x = 0; x < drawn.width; ++x) {
      std::size_t at = (static_cast<std::size_t>(y) * drawn.width + x) * 3;
      if (drawn.rgb[at] != expected.rgb[at] || drawn.rgb[at + 1] != expected.rgb[at + 1] ||
          drawn.rgb[at + 2] != expected.rgb[at + 2]) {
        if (differing++ == 0)
          ADD_FAILURE() << "first differing pixel at " << x << "," << y << " (cell " << x / 9 + 1 << ", row "
                        << y / 16 + 1 << ")";
      }
    }
  EXPECT_EQ(differing, 0) << "pixels that differ from " << reference;
}

}  // namespace
