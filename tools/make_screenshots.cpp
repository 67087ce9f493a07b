// make-screenshots: the README's screens of the program as PNG files.
//
//   make-screenshots DIR
//
// Writes list.png, record.png, form.png and first-run.png (720x400, as the
// VGA text screen shows them) into DIR, made when missing. The demo boards
// they are taken on are made in a temporary directory and removed.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <unistd.h>

#include "png_file.h"
#include "screenshots.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]).starts_with("-")) {
    std::cerr << "usage: make-screenshots DIR\n";
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path out = argv[1];
  std::string scratch = (fs::temp_directory_path() / "varnek-shots-XXXXXX").string();
  if (!::mkdtemp(scratch.data())) {
    std::cerr << "make-screenshots: cannot make a temporary directory\n";
    return 1;
  }
  int status = 0;
  try {
    fs::create_directories(out);
    for (const screenshots::Shot& shot : screenshots::ReadmeShots()) {
      screenshots::Screen screen = screenshots::Take(shot, fs::path(scratch) / "board");
      png_file::Image image{platform::vga::kWidth, platform::vga::kHeight, screenshots::Draw(screen, shot.phase)};
      png_file::Write((out / shot.name).string(), image);
      std::cout << (out / shot.name).string() << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "make-screenshots: " << e.what() << "\n";
    status = 1;
  }
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return status;
}
