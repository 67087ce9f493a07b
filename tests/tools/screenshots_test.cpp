// make-screenshots writes the README's screens as 720x400 PNG files.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include "png_file.h"

namespace {

namespace fs = std::filesystem;

std::uint32_t Pixel(const png_file::Image& image, int x, int y) {
  const std::uint8_t* p = image.rgb.data() + (static_cast<std::size_t>(y) * image.width + x) * 3;
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

TEST(Screenshots, TheToolWritesTheReadmeScreens) {
  const fs::path out = fs::temp_directory_path() / "varnek-screenshots-test";
  fs::remove_all(out);
  const std::string command = std::string(MAKE_SCREENSHOTS) + " " + out.string() + " >/dev/null";
  ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0);

  // A point of each: which cell (1-based) and dot, and its colour.
  const struct {
    const char* file;
    int column, row, dot, line;
    std::uint32_t colour;
    const char* what;
  } cases[] = {
      {"list.png", 3, 6, 1, 4, 0xFF5555, "the marker on record 3 at glyph 169: row 4, dot 1, light red"},
      {"list.png", 3, 6, 0, 4, 0x000000, "beside it, black"},
      {"list.png", 4, 2, 0, 0, 0x0000AA, "the heading bar, blue"},
      {"list.png", 60, 6, 0, 0, 0xAAAAAA, "the help box, light grey"},
      {"record.png", 1, 23, 0, 0, 0xAAAAAA, "the key line's bar, light grey"},
      {"form.png", 1, 1, 0, 0, 0x0000AA, "the ANSI template's blue title bar"},
      {"first-run.png", 16, 4, 0, 13, 0xAAAAAA, "the cursor after the typed text: mode 3's underline, line 13"},
      {"first-run.png", 16, 4, 0, 12, 0x000000, "above it, black"},
  };
  for (const auto& c : cases) {
    const png_file::Image image = png_file::Read((out / c.file).string());
    ASSERT_EQ(image.width, 720) << c.file;
    ASSERT_EQ(image.height, 400) << c.file;
    EXPECT_EQ(Pixel(image, (c.column - 1) * 9 + c.dot, (c.row - 1) * 16 + c.line), c.colour) << c.file << ": " << c.what;
  }
  fs::remove_all(out);
}

TEST(Screenshots, TheToolWantsOneDirectory) {
  EXPECT_EQ(WEXITSTATUS(std::system((std::string(MAKE_SCREENSHOTS) + " 2>/dev/null").c_str())), 2);
}

}  // namespace
