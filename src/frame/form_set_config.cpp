#include "frame/form_set_config.h"

#include <algorithm>
#include <string>

#include "fileshare/shared_text.h"
#include "frame/startup.h"
#include "messages/messages.h"

namespace varnek {

namespace {

// A number, then the rest of its line skipped; stored in a byte.
std::uint8_t ReadNumberLine(platform::Pc& pc, platform::TextFile& file) {
  auto value = static_cast<std::uint8_t>(static_cast<std::uint32_t>(pc.ReadInteger(file)) & 0xFFu);
  pc.ReadLn(file);
  return value;
}

void ReadTextLine(platform::Pc& pc, platform::TextFile& file, platform::String& text) {
  pc.Read(file, text);
  pc.ReadLn(file);
}

// Yes when the line starts with y or Y.
bool ReadFlagLine(platform::Pc& pc, platform::TextFile& file) {
  platform::String line;
  ReadTextLine(pc, file, line);
  return !line.empty() && (line[0] == 'Y' || line[0] == 'y');
}

}  // namespace

int ReadFormSetLines(platform::Pc& pc, fileshare::DosLayer& dos, const platform::String& path,
                     FormSetConfig& config, const std::function<bool(int form, const FormEntry& entry)>& go_on) {
  platform::TextFile file;
  fileshare::AssignShared(dos, file, path.view());
  pc.Reset(file);

  platform::String skipped;
  ReadTextLine(pc, file, skipped);
  config.FormCount = std::min(ReadNumberLine(pc, file), FormSetConfig::kMaxForms);
  config.Flag1 = ReadFlagLine(pc, file);
  config.Flag2 = ReadFlagLine(pc, file);
  config.Flag3 = ReadFlagLine(pc, file);
  config.NumberValue = ReadNumberLine(pc, file);
  ReadTextLine(pc, file, config.TextValue);

  int stopped = 0;
  for (int i = 1; i <= config.FormCount && stopped == 0; ++i) {
    FormEntry& entry = config.Forms[static_cast<std::size_t>(i - 1)];
    ReadTextLine(pc, file, entry.TemplatePath);
    ReadTextLine(pc, file, entry.EntryText);
    entry.EntryFlag = ReadFlagLine(pc, file);
    if (!go_on(i, entry)) stopped = i;
  }
  pc.Close(file);
  return stopped;
}

void ReadFormSetConfig(platform::Pc& pc, fileshare::DosLayer& dos, const platform::String& path,
                       FormSetConfig& config) {
  // Each template is tested right after its form's lines: the forms after a
  // missing one are never read.
  const int missing = ReadFormSetLines(pc, dos, path, config, [&](int form, const FormEntry& entry) {
    StopAtSpecialFile(pc, "Maravind number " + std::to_string(form) + " template", entry.TemplatePath.view());
    return FileExists(pc, entry.TemplatePath.view());
  });
  if (missing != 0) {
    pc.ClrScr();
    Refuse(pc, Refusal::kTemplateNotFound, config.Forms[static_cast<std::size_t>(missing - 1)].TemplatePath.view(),
           TemplateNotFoundLine(missing));
  }
}

}  // namespace varnek
