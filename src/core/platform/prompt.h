// IPrompt: the modal message boxes the core shows to the user. The program
// implements it with real message boxes; tests record the texts and answer as
// told.
#pragma once

class IPrompt {
 public:
  // Flags: one button set plus at most one icon, or-ed together. The values
  // are those of the classic message-box flags.
  static constexpr unsigned kOk = 0x00;
  static constexpr unsigned kOkCancel = 0x01;
  static constexpr unsigned kYesNoCancel = 0x03;
  static constexpr unsigned kYesNo = 0x04;
  static constexpr unsigned kButtonMask = 0x0F;
  static constexpr unsigned kIconError = 0x10;
  static constexpr unsigned kIconQuestion = 0x20;
  static constexpr unsigned kIconWarning = 0x30;
  static constexpr unsigned kIconInformation = 0x40;
  static constexpr unsigned kIconMask = 0xF0;
  // The second button (No, Cancel) is the default: Enter does not confirm.
  static constexpr unsigned kDefaultButton2 = 0x100;

  // Answers.
  static constexpr int kIdOk = 1;
  static constexpr int kIdCancel = 2;
  static constexpr int kIdYes = 6;
  static constexpr int kIdNo = 7;

  virtual ~IPrompt() = default;

  // Shows text with caption and waits for the user; returns the answer.
  virtual int MessageBox(const char* text, const char* caption, unsigned flags) = 0;

  // A question with buttons of its own, labels in order (at most three);
  // returns the index of the button chosen, or -1 when the box was closed
  // without one. The default asks through MessageBox with Yes/No/Cancel and
  // maps Yes, No and Cancel onto the first, second and third button.
  virtual int Choose(const char* text, const char* caption, const char* const* labels, int count) {
    (void)labels;
    const int answer = MessageBox(text, caption, kYesNoCancel | kIconQuestion);
    const int index = answer == kIdYes ? 0 : answer == kIdNo ? 1 : answer == kIdCancel ? 2 : -1;
    return index < count ? index : -1;
  }
};
