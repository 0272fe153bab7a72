/*
 * Checks the pedal at each offered size: what the host is asked, what is shown and drawn, where
 * the controls respond, and what the next window opens with. An editor gets its resizer first and
 * then has a Size item chosen; the kept size lives in the user's preferences file, which the
 * fixture deletes around each test. Positions are written for the 401 x 477 pedal and scaled to
 * the editor's actual size before they are used for clicks or pixels.
 */
#include "PedalMenuFixture.h"
#include "editor/PedalPreferences.h"
#include "editor/PedalZoom.h"
#include "processor/ParameterIds.h"

#include <cmath>

namespace
{
struct SizeCase
{
    int percent, width, height;
};

// Width and height are 401 and 477 times the percentage, rounded to the nearest pixel with halves
// going up: 150 % gives 601.5 x 715.5, so 602 x 716, and 75 % gives 300.75 x 357.75, so 301 x 358.
const SizeCase sizes[] {
    { 75, 301, 358 }, { 100, 401, 477 }, { 125, 501, 596 }, { 150, 602, 716 }, { 200, 802, 954 },
};

// Has to match the menu's item text exactly, since choose compares whole strings: 75 gives "75 %"
// and 100 gives "100 % (default)".
juce::String sizeText (int percent)
{
    return juce::String (percent) + (percent == 100 ? " % (default)" : " %");
}

// Points of the 401 x 477 pedal, and what is there.
const juce::Point<float> ratePoint { 342.0f, 113.0f };
const juce::Point<float> colorSwitchPoint { 170.0f, 350.0f };
// 35 pixels to the left of the switch point, where no control may catch the mouse.
const juce::Point<float> leftOfTheColorSwitch { 135.0f, 340.0f };
const juce::Point<float> ratePointerCentre { 342.5f, 113.5f };
// Angles run clockwise from straight up. The sweep is 1.6 pi, or 288 degrees, and its middle, 2
// pi, points straight up.
constexpr float rotaryStart = 1.2f * juce::MathConstants<float>::pi;
constexpr float rotaryEnd = 2.8f * juce::MathConstants<float>::pi;

struct SizeFixture : public EditorFixture
{
    // The kept size is per user and outlasts the editor, so it is forgotten on both sides of a
    // test to keep tests independent.
    void SetUp() override { forgetChosenSize(); }
    void TearDown() override { forgetChosenSize(); }

    static void forgetChosenSize() { std::filesystem::remove (PedalPreferences::forThisUser().path()); }

    // An editor at a size the host took.
    std::unique_ptr<VortellineAudioProcessorEditor> openEditorAt (int percent)
    {
        auto editor = openEditor();
        // Has to come before the choice: without a resizer the menu has no Size submenu and choose
        // would report a failure.
        editor->setHostViewResizer (&resizer);
        choose (*editor, VortellineAudioProcessorEditor::sizeMenuText, sizeText (percent));
        return editor;
    }

    // Uses the rounded width and height, not the percentage, and cuts off the fraction. At 150 %
    // the point (342, 113) becomes 513.4 and 169.6, so pixel (513, 169).
    static juce::Point<int> scaled (juce::Point<float> point, int width, int height)
    {
        return { (int) (point.x * (float) width / 401.0f), (int) (point.y * (float) height / 477.0f) };
    }

    static juce::Point<int> scaled (juce::Point<float> point, const juce::Component& editor)
    {
        return scaled (point, editor.getWidth(), editor.getHeight());
    }

    RecordingResizer resizer;
};

// The sum of the brightness steps between neighbouring pixels: a picture
// blurred by being enlarged has smaller steps than one drawn sharp.
double sharpness (const juce::Image& image)
{
    // A plain sum, not an average, so two pictures can be compared only at the same size.
    double sum = 0.0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 1; x < image.getWidth(); ++x)
            sum += std::abs (image.getPixelAt (x, y).getPerceivedBrightness() - image.getPixelAt (x - 1, y).getPerceivedBrightness());

    return sum;
}

// Stretches to the exact width and height, so that its sharpness can be set against a render of
// the same number of pixels.
juce::Image enlarged (const juce::Image& image, int width, int height)
{
    juce::Image result (juce::Image::ARGB, width, height, true);
    juce::Graphics g (result);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (image, result.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    return result;
}

// The reference picture: the full artwork drawn straight to the wanted size, without an editor in
// between.
juce::Image panelAt (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    const auto panel = juce::ImageCache::getFromMemory (BinaryData::VortellineGUI_png, BinaryData::VortellineGUI_pngSize);
    g.drawImage (panel, image.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    return image;
}
} // namespace

TEST_F (SizeFixture, EachSizeIsAskedOfTheHostShownAndKeptForTheNextWindow)
{
    for (const auto& c : sizes)
    {
        SCOPED_TRACE (c.percent);
        // Otherwise the size kept in the previous pass would be restored when the resizer is
        // attached, before the choice is made.
        forgetChosenSize();
        resizer.requests.clear();
        auto editor = openEditorAt (c.percent);

        // The size the pedal has already is nothing to ask for.
        const auto asked = c.percent == 100 ? std::vector<std::pair<int, int>>() : std::vector<std::pair<int, int>> { { c.width, c.height } };
        // Comparing the whole list also shows that one choice asks the host once.
        EXPECT_EQ (resizer.requests, asked);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_FALSE (editor->isResizable());
        EXPECT_EQ (tickedIn (editor->createPedalMenu(), VortellineAudioProcessorEditor::sizeMenuText),
                   juce::StringArray (sizeText (c.percent)));

        const auto image = render (*editor);
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);

        // The window is closed first, so the reopened one has to take the size from what was kept
        // outside it.
        editor.reset();
        auto reopened = openEditor();
        EXPECT_EQ (reopened->getWidth(), 401) << "without a way to ask the host, the pedal keeps its own size";
        // Attaching the resizer is the moment at which the kept size comes back; until then the
        // pedal is 401 wide whatever was chosen.
        reopened->setHostViewResizer (&resizer);
        EXPECT_EQ (reopened->getWidth(), c.width) << "the next window forgot the size";
        EXPECT_EQ (reopened->getHeight(), c.height);
    }
}

// The size is the user's, not the project's.
TEST_F (SizeFixture, ASizeLeavesTheSavedStateAsItWas)
{
    juce::MemoryBlock before, after;
    processor.getStateInformation (before);
    auto editor = openEditorAt (150);
    processor.getStateInformation (after);
    EXPECT_EQ (after, before);
}

TEST_F (SizeFixture, ASizeTheHostRefusesLeavesThePedalWholeAndIsNotKept)
{
    auto editor = openEditorAt (150);
    const auto before = render (*editor);
    // The 150 % was accepted and kept; from here on requests are still recorded but answered with
    // false.
    resizer.accepts = false;

    choose (*editor, VortellineAudioProcessorEditor::sizeMenuText, sizeText (75));

    EXPECT_EQ (resizer.requests.back(), std::make_pair (301, 358));
    EXPECT_EQ (editor->getWidth(), 602);
    EXPECT_EQ (editor->getHeight(), 716);
    const auto after = render (*editor);

    // A few sample points, among them the first pixel and the last one of 602 x 716, to catch a
    // picture that was rescaled or cut off.
    for (const auto point : { juce::Point<int> { 0, 0 }, { 601, 715 }, { 300, 400 }, { 512, 170 } })
        EXPECT_EQ (after.getPixelAt (point.x, point.y), before.getPixelAt (point.x, point.y)) << point.toString();

    editor.reset();
    auto reopened = openEditor();
    // The resizer still answers false here, so the 602 expected next has to be reached without its
    // consent.
    reopened->setHostViewResizer (&resizer);
    EXPECT_EQ (reopened->getWidth(), 602) << "the refused size was kept";
}

TEST_F (SizeFixture, WithoutAWayToAskTheHostNoSizeIsOffered)
{
    auto editor = openEditor();
    EXPECT_EQ (itemTexts (editor->createPedalMenu()), juce::StringArray (VortellineAudioProcessorEditor::presetsMenuText));
}

TEST_F (SizeFixture, EverySizeIsDrawnFromTheFullArtworkNotEnlargedFromTheSmallPedal)
{
    // Drawn before any size is chosen and without a resizer, so it is the 401 x 477 pedal.
    const auto small = render (*openEditor());

    for (const auto& c : sizes)
    {
        SCOPED_TRACE (c.percent);
        const auto image = render (*openEditorAt (c.percent));
        const auto panel = panelAt (c.width, c.height);

        // Bare panel, away from every control: the artwork drawn straight at
        // this size, to within the rounding of another route through the
        // same scale.
        for (const auto point : { juce::Point<float> { 200.0f, 450.0f }, { 20.0f, 20.0f }, { 250.0f, 300.0f }, { 380.0f, 400.0f } })
        {
            const auto at = scaled (point, c.width, c.height);
            const auto a = image.getPixelAt (at.x, at.y), b = panel.getPixelAt (at.x, at.y);
            EXPECT_NEAR (a.getRed(), b.getRed(), 2) << at.toString();
            EXPECT_NEAR (a.getGreen(), b.getGreen(), 2) << at.toString();
            EXPECT_NEAR (a.getBlue(), b.getBlue(), 2) << at.toString();
        }

        // At 75 % and 100 % the small picture would not be enlarged, so the comparison says
        // nothing there.
        if (c.percent > 100)
        {
            // Demands 15 % more brightness change than the enlarged picture has, a margin that
            // small rounding differences should not reach.
            EXPECT_GT (sharpness (image), 1.15 * sharpness (enlarged (small, c.width, c.height)))
                << "no sharper than the 100 % pedal enlarged";
        }
    }
}

TEST_F (SizeFixture, ControlsAreWhereThePanelShowsThemAndHitThereAtEverySize)
{
    for (const auto& c : sizes)
    {
        SCOPED_TRACE (c.percent);
        // The processor is shared by all passes and the click below leaves the switch on, so it is
        // turned off again for each size.
        setPlainValue (processor, colorParamId, 0.0f);
        auto editor = openEditorAt (c.percent);

        auto* knob = editor->getComponentAt (scaled (ratePoint, *editor));
        ASSERT_NE (knob, nullptr);
        EXPECT_EQ (knob->getTitle(), "Rate");
        // Getting the editor itself back means that no child component covers the point.
        EXPECT_EQ (editor->getComponentAt (scaled (leftOfTheColorSwitch, *editor)), editor.get());

        clickAt (*editor, scaled (colorSwitchPoint, *editor));
        EXPECT_EQ (plainValueOf (processor, colorParamId), 1.0f);

        // The Rate pointer, at its angle for the default rate, and nothing
        // white a quarter turn away.
        const auto image = render (*editor);
        // getValue is the normalised 0 to 1 position, so 0.5 would give 2 pi, straight up.
        const auto angle = rotaryStart + parameterOf (processor, rateParamId).getValue() * (rotaryEnd - rotaryStart);
        // The y axis points down, hence the minus before the cosine. Distances are in pixels of
        // the 401 x 477 pedal and are scaled with the point, so the same numbers serve every size.
        const auto along = [&] (float turn, float distance)
        {
            return scaled (ratePointerCentre + juce::Point<float> (std::sin (angle + turn), -std::cos (angle + turn)) * distance, *editor);
        };

        // Tests 8.5, 12.5, 16.5 and 20.5 from the centre; these are exact in a float, so the last
        // one is not lost to rounding.
        for (float distance = 8.5f; distance <= 20.5f; distance += 4.0f)
        {
            const auto on = along (0.0f, distance), off = along (juce::MathConstants<float>::halfPi, distance);
            EXPECT_TRUE (isWhite (image.getPixelAt (on.x, on.y))) << "on the pointer at " << distance;
            EXPECT_FALSE (isWhite (image.getPixelAt (off.x, off.y))) << "beside the pointer at " << distance;
        }
    }
}
