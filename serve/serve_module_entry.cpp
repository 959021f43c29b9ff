// The entry points of the server module (see serve_api.h).
#include <qrencode.h>

#include "serve/serve_api.h"

namespace serve {
PromptServer* StartServer(prompter::PrompterHub* hub, const ServeSettings* settings, std::string* error);
}

extern "C" __attribute__((visibility("default"))) serve::PromptServer*
folioframe_start_prompt_server_v1(prompter::PrompterHub* hub, const serve::ServeSettings* settings,
                                  std::string* error) {
  try {
    return serve::StartServer(hub, settings, error);
  } catch (const std::exception& e) {
    *error = std::string("can't serve the prompter: ") + e.what();
    return nullptr;
  }
}

// Terminals show light text on a dark ground: the code's light modules are
// drawn, its dark ones left as the ground, two rows of modules a line.
extern "C" __attribute__((visibility("default"))) bool folioframe_qr_text_v1(const std::string* text,
                                                                           std::string* drawn) {
  QRcode* code = QRcode_encodeString(text->c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  if (code == nullptr) return false;
  constexpr int kQuiet = 2;
  const int size = code->width;
  auto dark = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= size || y >= size) return false;
    return (code->data[y * size + x] & 1) != 0;
  };
  drawn->clear();
  for (int y = -kQuiet; y < size + kQuiet; y += 2) {
    for (int x = -kQuiet; x < size + kQuiet; ++x) {
      const bool top = !dark(x, y);
      const bool bottom = y + 1 < size + kQuiet && !dark(x, y + 1);
      *drawn += top && bottom ? "\u2588" : top ? "\u2580" : bottom ? "\u2584" : " ";
    }
    *drawn += '\n';
  }
  QRcode_free(code);
  return true;
}
