/*
 * Asks the bundle's factory what it offers, as a host does, and compares the answers with one
 * table of expected classes. The fixture loads the module once and the tests share its factory, so
 * a test must leave that object's reference count as it found it. The 8-bit and the UTF-16 queries
 * are checked against the same rows, indexed by the position at which the factory lists a class.
 * The last test covers a request that must create nothing.
 */
#include "HostFixture.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <cstring>

using namespace Steinberg;

namespace
{
struct ClassRow
{
    const char* category;
    const char* subCategories;
    const char* idText;
    const char* comIdBytes;
    const char* portableIdBytes;
};

// Hosts save class IDs as text; in memory the SDK lays a TUID out in COM
// byte order on Windows and word by word, big-endian, elsewhere.
const ClassRow expectedClasses[] {
    { "Audio Module Class", "Fx", "ABCDEF019182FAEB51657621536B7461",
      "01 EF CD AB 82 91 EB FA 51 65 76 21 53 6B 74 61", "AB CD EF 01 91 82 FA EB 51 65 76 21 53 6B 74 61" },
    { "Component Controller Class", "Fx", "ABCDEF011234ABCD51657621536B7461",
      "01 EF CD AB 34 12 CD AB 51 65 76 21 53 6B 74 61", "AB CD EF 01 12 34 AB CD 51 65 76 21 53 6B 74 61" },
    { "Plugin Compatibility Class", "", "ABCDEF01C0DEF00D51657621536B7461",
      "01 EF CD AB DE C0 0D F0 51 65 76 21 53 6B 74 61", "AB CD EF 01 C0 DE F0 0D 51 65 76 21 53 6B 74 61" },
};

// COM keeps the first half of an ID as one 32-bit and two 16-bit little-endian numbers: 9182FAEB
// in the text of the first row becomes 82 91 EB FA, while the last eight bytes keep their order.
std::string platformIdBytes (const ClassRow& row)
{
   #if COM_COMPATIBLE
    return row.comIdBytes;
   #else
    return row.portableIdBytes;
   #endif
}

// The SDK undoes its own platform layout here, so one expected text serves every platform although
// the bytes differ. The buffer holds 32 hex digits and the terminator.
std::string idText (const TUID id)
{
    char text[33] {};
    FUID::fromTUID (id).toString (text);
    return text;
}

constexpr int32 manyInstances = 0x7FFFFFFF;
} // namespace

using Factory = HostFixture;

TEST_F (Factory, InformationNamesTheVendorAndUnicode)
{
    PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);

    EXPECT_STREQ (info.vendor, "Qev");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16);
}

// A host may ask for the factory more than once and release each answer on
// its own: every call gives a new object that the caller alone holds.
TEST_F (Factory, EachRequestGivesANewFactoryWithOneReference)
{
    auto* first = module->createFactory();
    auto* second = module->createFactory();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (first, second);

    // A count of 2 after addRef shows that the factory was handed over with exactly one reference.
    EXPECT_EQ (first->addRef(), 2u);
    EXPECT_EQ (first->release(), 1u);
    EXPECT_EQ (first->release(), 0u);
    // The first factory has dropped to zero by now; the second must still answer.
    EXPECT_EQ (second->countClasses(), 3);
    EXPECT_EQ (second->release(), 0u);
}

TEST_F (Factory, ListsThreeClassesWithFixedIds)
{
    FUnknownPtr<IPluginFactory2> factory2 (factory);
    ASSERT_TRUE (factory2);
    // Factory positions index the table below, so a differing count has to end the test before the
    // loop.
    ASSERT_EQ (factory->countClasses(), 3);

    for (int32 i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        PClassInfo2 info {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), kResultOk);

        EXPECT_STREQ (info.category, expectedClasses[i].category);
        EXPECT_STREQ (info.name, "Vortelline");
        EXPECT_EQ (idText (info.cid), expectedClasses[i].idText);
        EXPECT_EQ (classIdBytes (info.cid), platformIdBytes (expectedClasses[i]));
        EXPECT_EQ (info.cardinality, manyInstances);
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_STREQ (info.subCategories, expectedClasses[i].subCategories);
        EXPECT_STREQ (info.vendor, "Qev");
        EXPECT_STREQ (info.version, "1.0.0");
        EXPECT_STREQ (info.sdkVersion, "VST 3.7.12");

        PClassInfo basic {};
        ASSERT_EQ (factory->getClassInfo (i, &basic), kResultOk);
        // A TUID is a char array, and == would compare two addresses instead of the 16 bytes.
        EXPECT_EQ (std::memcmp (basic.cid, info.cid, sizeof (TUID)), 0);
        EXPECT_STREQ (basic.category, info.category);
        EXPECT_EQ (basic.cardinality, manyInstances);
    }
}

TEST_F (Factory, UnicodeClassInfoMatches)
{
    FUnknownPtr<IPluginFactory3> factory3 (factory);
    ASSERT_TRUE (factory3);

    for (int32 i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        PClassInfoW info {};
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &info), kResultOk);

        EXPECT_EQ (toUtf8 (info.name), "Vortelline");
        EXPECT_EQ (toUtf8 (info.vendor), "Qev");
        EXPECT_EQ (toUtf8 (info.version), "1.0.0");
        EXPECT_EQ (toUtf8 (info.sdkVersion), "VST 3.7.12");
        // Sub-categories stay 8-bit in the wide struct, so they need no conversion.
        EXPECT_STREQ (info.subCategories, expectedClasses[i].subCategories);
        EXPECT_EQ (classIdBytes (info.cid), platformIdBytes (expectedClasses[i]));
    }
}

TEST_F (Factory, UnknownClassIdCreatesNothing)
{
    TUID unknown {};
    // Starts as a non-null marker that is never dereferenced: only a factory that clears the
    // pointer itself passes the null check.
    void* object = reinterpret_cast<void*> (1);

    EXPECT_EQ (factory->createInstance (unknown, Vst::IComponent::iid, &object), kNoInterface);
    EXPECT_EQ (object, nullptr);
}
