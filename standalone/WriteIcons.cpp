// Writes the application's icon into an icon theme folder, one PNG per size.
//
// Usage: vortelline-icons THEME_FOLDER ICON_NAME SIZE...
// Each goes to THEME_FOLDER/SIZExSIZE/apps/ICON_NAME.png.

#include "standalone/PedalIcon.h"

#include <iostream>

// Returns 2 for bad arguments and 1 for a failed write. Sizes are handled in turn, so icons
// written before an error stay.
int main (int argc, char** argv)
{
    constexpr int firstSizeArgument = 3;

    if (argc <= firstSizeArgument)
    {
        std::cerr << "usage: vortelline-icons THEME_FOLDER ICON_NAME SIZE...\n";
        return 2;
    }

    // A relative folder is taken from the working directory; getChildFile() uses an absolute one
    // as it is.
    const juce::File themeFolder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::String iconName (argv[2]);

    for (int i = firstSizeArgument; i < argc; ++i)
    {
        const juce::String sizeText (argv[i]);
        const auto size = sizeText.getIntValue();

        // Both tests are needed: getIntValue() reads "48px" as 48, which the digit test refuses,
        // while "0" and an empty argument pass that test and fail on size.
        if (! sizeText.containsOnly ("0123456789") || size <= 0)
        {
            std::cerr << "vortelline-icons: " << sizeText << " is not a size in pixels\n";
            return 2;
        }

        const auto file = themeFolder.getChildFile (sizeText + "x" + sizeText).getChildFile ("apps").getChildFile (iconName + ".png");
        file.getParentDirectory().createDirectory();
        // FileOutputStream appends to an existing file, which would leave the old image in front.
        file.deleteFile();
        juce::FileOutputStream stream (file);

        if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (PedalIcon::create (size), stream))
        {
            std::cerr << "vortelline-icons: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }

    return 0;
}
