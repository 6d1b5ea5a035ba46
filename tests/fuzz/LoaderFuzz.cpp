// Loading any text into a real form through TForm::LoadFromString, on the
// headless test backend: the form loads or EFormError is thrown, nothing else,
// and no handler runs meanwhile. A form that loads must be laid out as the
// core's rules say, whatever it stores: every control within the stored
// ranges (a label's size follows its caption, an edit's height its font) and
// its peer told exactly its bounds; the window placed at its stored bounds;
// tab order holding exactly the controls that take the focus, by TabOrder;
// each edit captioned by one label at most, and no readout captioning
// anything. Then each edit is edited, each button clicked and each label
// given a new caption: every bound handler runs once, and nothing escapes.

#include "FuzzCheck.h"
#include "FuzzForm.h"
#include "TestBackend.h"
#include "platform/FormReader.h"
#include "platform/Geometry.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string utf8(std::u16string_view text) { return text::ToUtf8(text); }

// The place a control takes in tab order: its TabOrder, or after all of them.
long long tabKey(const TControl& control) {
  return control.TabOrder() < 0 ? std::numeric_limits<long long>::max() : control.TabOrder();
}

void checkLayout(const TFuzzForm& form) {
  using test_backend::PeerOf;
  const test_backend::Form& peer = PeerOf(form);
  FUZZ_CHECK(form.calls == 0, "%d handlers ran while the form loaded", form.calls);
  FUZZ_CHECK(peer.PlacedAt() == form.StoredBounds(), "the window placed at %d,%d %dx%d", peer.PlacedAt().Left(),
             peer.PlacedAt().Top(), peer.PlacedAt().Width(), peer.PlacedAt().Height());
  if (peer.HasFont())
    FUZZ_CHECK(std::isfinite(peer.FontScale()) && peer.FontScale() > 0, "form font scaled by %g", peer.FontScale());

  std::vector<const TControl*> focusable;
  std::vector<const backend::ControlPeer*> captioned;
  for (const TControl* control : form.Controls()) {
    const std::string nameText = utf8(control->Name());
    const char* name = nameText.c_str();
    const Rect& r = control->BoundsRect();
    FUZZ_CHECK(PeerOf(*control).Bounds() == r, "%s shown elsewhere than its bounds", name);
    FUZZ_CHECK(geometry::isPosition(r.Left()) && geometry::isPosition(r.Top()), "%s at %d,%d", name, r.Left(), r.Top());
    // A label sizes itself to its caption and an edit its height to its font;
    // buttons and bevels keep their stored (or scaled) size.
    const bool fitsItself = dynamic_cast<const TLabel*>(control) || dynamic_cast<const TEdit*>(control);
    const int largest = fitsItself ? geometry::largestExtent : geometry::largestSize;
    FUZZ_CHECK(r.Width() >= 0 && r.Width() <= largest && r.Height() >= 0 && r.Height() <= largest, "%s of size %dx%d",
               name, r.Width(), r.Height());
    if (control->TakesFocus()) {
      focusable.push_back(control);
      FUZZ_CHECK(PeerOf(*control).RaisedAt() > 0, "%s, which takes the focus, was not raised", name);
    } else {
      FUZZ_CHECK(PeerOf(*control).RaisedAt() == 0, "%s, which takes no focus, was raised", name);
    }
    if (const auto* label = dynamic_cast<const TLabel*>(control)) {
      const TControl* target = label->CaptionFor();
      FUZZ_CHECK(PeerOf(*label).CaptionFor() == (target ? &target->Peer() : nullptr),
                 "the backend was told another caption target for %s", name);
      FUZZ_CHECK(PeerOf(*label).Readout() == label->IsReadout(), "the backend was told otherwise of readout %s", name);
      if (target) {
        FUZZ_CHECK(dynamic_cast<const TEdit*>(target), "%s captions %s, which is no edit", name,
                   utf8(target->Name()).c_str());
        FUZZ_CHECK(std::find(captioned.begin(), captioned.end(), &target->Peer()) == captioned.end(),
                   "%s captioned twice", utf8(target->Name()).c_str());
        captioned.push_back(&target->Peer());
        FUZZ_CHECK(!label->IsReadout(), "the readout %s captions %s", name, utf8(target->Name()).c_str());
      }
    }
  }
  std::stable_sort(focusable.begin(), focusable.end(),
                   [](const TControl* a, const TControl* b) { return tabKey(*a) < tabKey(*b); });
  std::vector<const backend::ControlPeer*> expected;
  for (const TControl* control : focusable) expected.push_back(&control->Peer());
  const std::vector<backend::ControlPeer*>& order = peer.TabOrder();
  FUZZ_CHECK(std::equal(order.begin(), order.end(), expected.begin(), expected.end()),
             "tab order of %zu controls, expected %zu in TabOrder", order.size(), expected.size());
}

// What the user and the program do with a loaded form.
void useForm(TFuzzForm& form) {
  form.Show();
  FUZZ_CHECK(form.Visible(), "the form did not show");
  int bound = 0;
  for (TControl* control : form.Controls()) {
    if (auto* edit = dynamic_cast<TEdit*>(control)) {
      bound += edit->OnChange().IsBound() ? 1 : 0;
      edit->NotifyUserEdit();
    } else if (auto* button = dynamic_cast<TButton*>(control)) {
      bound += button->OnClick().IsBound() ? 1 : 0;
      button->Click();
    } else if (auto* label = dynamic_cast<TLabel*>(control)) {
      label->SetCaption(label->Caption() + u"?");
      FUZZ_CHECK(control->BoundsRect().Width() <= geometry::largestExtent, "%s grew past the largest extent",
                 utf8(control->Name()).c_str());
    }
  }
  FUZZ_CHECK(form.calls == bound, "%d handlers ran for %d bound events", form.calls, bound);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = text::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  std::unique_ptr<TFuzzForm> form;
  const std::u16string resource = u"TFUZZFORM";
  try {
    // Into the form of the class the description names, when it is one of
    // the two; any other class is refused by the loader.
    if (ReadFormDescription(text, resource).className == u"TFuzzFieldsForm")
      form = std::make_unique<TFuzzFieldsForm>();
    else
      form = std::make_unique<TFuzzForm>();
    form->LoadFromString(text, resource);
  } catch (const EFormError& error) {
    const std::string prefix = "Form resource TFUZZFORM, line ";
    FUZZ_CHECK(error.Line() >= 1 && std::string(error.what()).rfind(prefix, 0) == 0, "message: %s", error.what());
    FUZZ_CHECK(!form || form->calls == 0, "%d handlers ran while the form loaded", form->calls);
    return 0;
  }
  checkLayout(*form);
  useForm(*form);
  return 0;
}
