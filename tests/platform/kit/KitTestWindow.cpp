/*
 * Builds the window that the kit tests look at and click on, with its views at fixed places. The
 * controls are added to the content view and also kept in members, so a test can reach them
 * directly. Those given an action append a line to one shared list, which then shows what ran and
 * in which order. The probe table at the end depends on the positions and colours chosen here, so
 * a change of layout must be carried into it.
 */
#include "KitTestWindow.h"

#include <cairo.h>

using namespace kit;

namespace kittest {
namespace {
// A 40 x 20 picture: left half blue, right half yellow.
std::shared_ptr<Image> twoColourPicture() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 20);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_rectangle(cr, 0, 0, 20, 20);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 0);
  cairo_rectangle(cr, 20, 0, 20, 20);
  cairo_fill(cr);
  cairo_destroy(cr);
  return std::make_shared<Image>(s);
}
}  // namespace

KitTestWindow::KitTestWindow() {
  window = std::make_unique<Window>(Rect(60, 60, 640, 400), Window::Titled | Window::Closable);
  window->setTitle("Kit test window");
  window->setBackgroundColor(Color::grey(0.9));
  View& content = window->contentView();
  // Hands the view back with its own type, so the result can be stored in a member of that type
  // without a cast.
  auto add = [&](auto view) {
    content.addSubview(view);
    return view;
  };

  redBox = add(std::make_shared<Box>(Rect(20, 330, 100, 50)));
  redBox->setFillColor(Color::rgb(0.8, 0.1, 0.1));
  greenBox = add(std::make_shared<Box>(Rect(140, 330, 100, 50)));
  // Both stops have the same colour, so a gradient is drawn and the inside is still one known
  // value: 0.6 x 255 = 153.
  greenBox->setGradient({{0, Color::rgb(0, 0.6, 0)}, {1, Color::rgb(0, 0.6, 0)}});
  greenBox->setBorderWidth(2);
  greenBox->setBorderColor(Color::black());
  greenBox->setCornerRadius(6, 6);

  title = add(std::make_shared<Label>(Rect(260, 340, 360, 40)));
  AttributedString text;
  TextAttributes red;
  red.color = Color::rgb(1, 0, 0);
  red.font = Font::helveticaBold(14);
  TextAttributes underlined;
  underlined.underline = true;
  text.append("Warning: ", red).append("meter ", {}).append("not connected", underlined);
  title->setAttributedStringValue(text);

  push = add(std::make_shared<Button>(Rect(20, 270, 120, 32), "Save"));
  // The handlers hold a plain pointer to this object, which must stay at its address while they
  // can run. Capturing the shared pointers instead would make a control own itself.
  push->setAction([this](Control&) { actions.push_back("push"); });
  toggle = add(std::make_shared<Button>(Rect(160, 270, 120, 32), "Day", ButtonType::Toggle));
  toggle->setAction([this](Control&) { actions.push_back("toggle " + std::to_string(toggle->state())); });
  check = add(std::make_shared<CheckBox>(Rect(300, 275, 150, 22), "Show notes"));
  check->setAction([this](Control&) { actions.push_back("check " + std::to_string(check->state())); });

  radios = add(std::make_shared<RadioMatrix>(Point{470, 240}, 3, 1, Size{150, 20}, Size{0, 4}));
  const char* names[] = {"mg/dL", "mmol/L", "Off"};
  for (int i = 0; i < 3; ++i) radios->setCellTitle(i, names[i]);
  // Selected before the action is attached, so the starting choice cannot add an entry to the
  // list.
  radios->selectCellAtIndex(0);
  radios->setAction([this](Control&) { actions.push_back("radio " + std::to_string(radios->selectedIndex())); });

  amount = add(std::make_shared<TextField>(Rect(20, 220, 120, 24)));
  amount->setFormatter(std::make_shared<DigitsFormatter>(3));
  amount->setPlaceholderString("mg/dL");
  name = add(std::make_shared<TextField>(Rect(160, 220, 200, 24), "Ann"));

  combo = add(std::make_shared<ComboBox>(Rect(20, 170, 160, 26)));
  combo->addItems({"English", "Deutsch", "Français", "Italiano", "Español", "Nederlands", "Svenska"});
  combo->selectItemAtIndex(0);
  combo->setAction([this](Control&) { actions.push_back("combo " + std::to_string(combo->indexOfSelectedItem())); });

  time = add(std::make_shared<DatePicker>(Rect(200, 170, 110, 26), DatePicker::ClockStyle::TwentyFourHour));
  time->setTime(9, 5);
  time->setAction([this](Control&) { actions.push_back("time " + time->text()); });

  // Tab order: amount -> name -> combo -> time -> amount.
  amount->setNextKeyView(name.get());
  name->setNextKeyView(combo.get());
  combo->setNextKeyView(time.get());
  time->setNextKeyView(amount.get());

  slider = add(std::make_shared<Slider>(Rect(330, 170, 200, 24), 0, 100, 20));
  slider->setAction([this](Control&) { actions.push_back("slider"); });

  scroll = add(std::make_shared<ScrollView>(Rect(20, 20, 200, 120)));
  scroll->setBordered(true);
  auto document = std::make_shared<View>(Rect(0, 0, 180, 600));
  document->setFlipped(true);
  // Bands 100 points high, alternating cyan and magenta from the top.
  document->setDrawHandler([](View& v, Graphics& g) {
    for (int i = 0; i < 6; ++i) {
      g.fillRect({0, i * 100.0, v.bounds().width, 100}, i % 2 ? Color::rgb(1, 0, 1) : Color::rgb(0, 1, 1));
    }
  });
  scroll->setDocumentView(document);

  picture = add(std::make_shared<ImageView>(Rect(260, 20, 80, 40), twoColourPicture()));
  // Stretches 40 x 20 to 80 x 40, which puts the change from blue to yellow at x 300, between the
  // two picture probes.
  picture->setImageScaling(ImageScaling::AxesIndependently);

  // Expected channels are the fractions above times 255, rounded: 0.1 gives 25.5, so 26. The
  // scroll view's top edge is at y 140, so y 130 lies 10 points down, in the first band, and y 30
  // lies 110 down, in the second. The border probe at x 141 falls within the 2 points that start
  // at x 140.
  probes = {
      {"red box", {70, 355}, {204, 26, 26, 255}},
      {"green box inside its border", {190, 355}, {0, 153, 0, 255}},
      {"green box border", {141, 355}, {0, 0, 0, 255}},
      {"window background", {630, 390}, {230, 230, 230, 255}},
      {"text field background", {130, 224}, {255, 255, 255, 255}},
      {"scroll view top band", {60, 130}, {0, 255, 255, 255}},
      {"scroll view second band", {60, 30}, {255, 0, 255, 255}},
      {"picture left half", {270, 40}, {0, 0, 255, 255}},
      {"picture right half", {330, 40}, {255, 255, 0, 255}},
      {"check box inside", {306, 286}, {255, 255, 255, 255}},
  };
}

}  // namespace kittest
