// Build tool: packs the program's own icons into the two graphics packs the customisation reads
// from Resources beside the program.
//
//     ql_make_icon_packs <icons folder> <PathGraphics.zip> <Default.zip>
//
// The icons folder holds one SVG per icon name (drawn with fills and strokes, like any editor
// writes them) and "images.txt", which names the bitmap icons. Every SVG becomes
// PathGraphics/<name>.svg: one filled outline, since the customisation keeps only the outline of
// each path and fills it with the non-zero rule. Strokes are turned into their outlines, one line
// at a time, and every line's and fill's contours are turned as a whole so that what it covers
// winds the same way as all the others: shapes then add up the way the drawing shows them
// instead of cancelling where they overlap. Each line of images.txt,
//
//     <image name> <icon name> <width>x<height> <ARGB colour> [inset]
//
// becomes Graphics/<image name>.png: that icon's outline filled in the colour, fitted into the
// image less the inset (pixels, 0 by default) and centred. The tool fails, naming the icon, when
// an outline does not cover what the drawing covers, when an image names an icon that is not
// there, or when a file cannot be read or written.

#include "QLJuce.h"
#include "platform/files/FileReplacement.h"
#include "platform/text/QLUTF8Text.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace
{
int fail (const juce::String& message)
{
    std::fprintf (stderr, "ql_make_icon_packs: %s\n", message.toRawUTF8());
    return 1;
}

using Contour = std::vector<juce::Point<float>>;

/** The contours of a path, flattened finely enough for an icon drawn on a 24-unit grid. */
std::vector<Contour> flattenedContours (const juce::Path& path)
{
    std::vector<Contour> contours;
    juce::PathFlatteningIterator it (path, {}, 0.005f);
    Contour current;
    while (it.next())
    {
        // The iterator numbers the segments of each sub-path from 0: an open sub-path ends where
        // the next one starts (filled, it counts as closed).
        if (it.subPathIndex == 0 && ! current.empty())
        {
            if (current.size() > 2)
                contours.push_back (std::move (current));
            current.clear();
        }
        if (current.empty())
            current.push_back ({ it.x1, it.y1 });
        current.push_back ({ it.x2, it.y2 });
        if (it.closesSubPath)
        {
            if (current.size() > 2)
                contours.push_back (std::move (current));
            current.clear();
        }
    }
    if (current.size() > 2)
        contours.push_back (std::move (current));
    return contours;
}

double signedArea (const Contour& contour)
{
    double area = 0.0;
    for (size_t i = 0, n = contour.size(); i < n; ++i)
    {
        const auto& a = contour[i];
        const auto& b = contour[(i + 1) % n];
        area += (double) a.x * b.y - (double) b.x * a.y;
    }
    return area * 0.5;
}

juce::Path pathOf (const Contour& contour)
{
    juce::Path path;
    path.startNewSubPath (contour.front());
    for (size_t i = 1; i < contour.size(); ++i)
        path.lineTo (contour[i]);
    path.closeSubPath();
    return path;
}

/** One shape's region as contours whose winding is +1 inside and 0 outside: a contour inside an
    even number of the shape's other contours keeps the positive turn, one inside an odd number
    (a hole) the negative. */
std::vector<Contour> orientedContours (const juce::Path& shape)
{
    auto contours = flattenedContours (shape);
    std::vector<juce::Path> singles;
    for (const auto& contour : contours)
        singles.push_back (pathOf (contour));

    for (size_t i = 0; i < contours.size(); ++i)
    {
        // A point just inside the contour's first edge stands for it.
        int depth = 0;
        const auto probe = contours[i][0] + (contours[i][1] - contours[i][0]) * 0.5f;
        for (size_t j = 0; j < contours.size(); ++j)
            if (j != i && singles[j].contains (probe))
                ++depth;

        const bool wantPositive = depth % 2 == 0;
        if ((signedArea (contours[i]) > 0.0) != wantPositive)
            std::reverse (contours[i].begin(), contours[i].end());
    }
    return contours;
}

/** A path's sub-paths, curves kept. */
std::vector<juce::Path> subPaths (const juce::Path& path)
{
    std::vector<juce::Path> result;
    juce::Path::Iterator it (path);
    while (it.next())
    {
        using E = juce::Path::Iterator::PathElementType;
        if (it.elementType == E::startNewSubPath || result.empty())
            result.emplace_back();
        auto& current = result.back();
        switch (it.elementType)
        {
            case E::startNewSubPath: current.startNewSubPath (it.x1, it.y1); break;
            case E::lineTo:          current.lineTo (it.x1, it.y1); break;
            case E::quadraticTo:     current.quadraticTo (it.x1, it.y1, it.x2, it.y2); break;
            case E::cubicTo:         current.cubicTo (it.x1, it.y1, it.x2, it.y2, it.x3, it.y3); break;
            case E::closePath:       current.closeSubPath(); break;
            default: break;
        }
    }
    return result;
}

/** A region as a filler of its own would draw it, turned as a whole so that it winds the
    positive way: the contours keep their turns relative to each other (a stroked ring's inside
    stays the opposite of its outside, whatever small loops the stroker adds at a join). */
std::vector<Contour> positiveContours (const juce::Path& region)
{
    auto contours = flattenedContours (region);
    double total = 0.0;
    for (const auto& contour : contours)
        total += signedArea (contour);
    if (total < 0.0)
        for (auto& contour : contours)
            std::reverse (contour.begin(), contour.end());
    return contours;
}

/** Every visible fill and stroke of the drawing, each shape oriented on its own. */
void collectShapes (const juce::Drawable& drawable, std::vector<Contour>& into)
{
    if (auto* shape = dynamic_cast<const juce::DrawablePath*> (&drawable))
    {
        if (! shape->getFill().isInvisible())
        {
            // The outline is filled non-zero: an even-odd shape is re-wound by the nesting of its
            // contours, a non-zero one keeps its contours' turns relative to each other.
            const auto& filled = shape->getPath();
            for (auto& contour : filled.isUsingNonZeroWinding() ? positiveContours (filled) : orientedContours (filled))
                into.push_back (std::move (contour));
        }
        if (! shape->getStrokeFill().isInvisible() && shape->getStrokeType().getStrokeThickness() > 0.0f)
        {
            // Each stroked line on its own: the outlines of two crossing lines overlap, and only
            // a line's own outline tells its holes (the inside of a stroked ring) by nesting.
            for (const auto& line : subPaths (shape->getPath()))
            {
                juce::Path stroked;
                shape->getStrokeType().createStrokedPath (stroked, line, {}, 4.0f);
                for (auto& contour : positiveContours (stroked))
                    into.push_back (std::move (contour));
            }
        }
        return;
    }

    for (auto* child : drawable.getChildren())
        if (auto* childDrawable = dynamic_cast<const juce::Drawable*> (child))
            collectShapes (*childDrawable, into);
}

juce::String svgNumber (float value)
{
    auto text = juce::String (juce::roundToInt (value * 100.0f) / 100.0, 2);
    if (text.contains ("."))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text == "-0" ? juce::String ("0") : text;
}

juce::String svgPathData (const std::vector<Contour>& contours)
{
    juce::String data;
    for (const auto& contour : contours)
    {
        data << "M" << svgNumber (contour[0].x) << " " << svgNumber (contour[0].y);
        for (size_t i = 1; i < contour.size(); ++i)
            data << "L" << svgNumber (contour[i].x) << " " << svgNumber (contour[i].y);
        data << "Z";
    }
    return data;
}

juce::Path outlineFromSvgData (const juce::String& data)
{
    return juce::Drawable::parseSVGPath (data);
}

juce::Image renderFitted (const juce::Path& outline, int width, int height, int inset, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    const auto area = juce::Rectangle<float> ((float) width, (float) height).reduced ((float) inset);
    if (area.isEmpty() || outline.isEmpty())
        return image;
    const auto fit = juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (outline.getBounds(), area);
    g.setColour (colour);
    g.fillPath (outline, fit);
    return image;
}

/** The share of pixels (at 96 × 96) where the drawing and the outline disagree by more than half. */
double coverageMismatch (juce::Drawable& drawable, const juce::Path& outline)
{
    constexpr int size = 96;
    const auto bounds = drawable.getDrawableBounds();
    if (bounds.isEmpty())
        return 1.0;

    juce::Image drawn (juce::Image::ARGB, size, size, true);
    {
        juce::Graphics g (drawn);
        drawable.drawWithin (g, { (float) size, (float) size }, juce::RectanglePlacement::centred, 1.0f);
    }
    juce::Image filled (juce::Image::ARGB, size, size, true);
    {
        juce::Graphics g (filled);
        const auto fit = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                             .getTransformToFit (bounds, { (float) size, (float) size });
        g.setColour (juce::Colours::black);
        g.fillPath (outline, fit);
    }

    int wrong = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (std::abs ((int) drawn.getPixelAt (x, y).getAlpha() - (int) filled.getPixelAt (x, y).getAlpha()) > 128)
                ++wrong;
    return wrong / (double) (size * size);
}

bool addEntry (juce::ZipFile::Builder& zip, const juce::String& name, const juce::MemoryBlock& bytes)
{
    // A fixed time keeps the packs the same from one build to the next.
    zip.addEntry (new juce::MemoryInputStream (bytes, true), 9, name, juce::Time (2026, 0, 1, 0, 0));
    return true;
}

bool writeZip (juce::ZipFile::Builder& zip, const juce::File& file)
{
    const auto written = writeFileWhole (file, [&zip] (juce::OutputStream& out) { return zip.writeToStream (out, nullptr); });
    if (written.failed())
        std::fprintf (stderr, "%s\n", written.getErrorMessage().toRawUTF8());
    return written.wasOk();
}
}

int main (int argc, char* argv[])
{
    if (argc != 4)
        return fail ("usage: ql_make_icon_packs <icons folder> <PathGraphics.zip> <Default.zip>");

    // Drawables are components: they need the message manager, though never a display.
    juce::ScopedJuceInitialiser_GUI gui;

    const juce::File folder (QLUTF8Text::toString (argv[1]));
    const juce::File pathPack (QLUTF8Text::toString (argv[2]));
    const juce::File imagePack (QLUTF8Text::toString (argv[3]));

    auto sources = folder.findChildFiles (juce::File::findFiles, false, "*.svg");
    sources.sort();
    if (sources.isEmpty())
        return fail ("no icons in " + folder.getFullPathName());

    std::map<juce::String, juce::Path> outlines;
    juce::ZipFile::Builder paths;

    for (const auto& source : sources)
    {
        const auto name = source.getFileNameWithoutExtension();
        auto xml = juce::parseXML (source);
        if (xml == nullptr)
            return fail (name + ": not XML");
        auto drawable = juce::Drawable::createFromSVG (*xml);
        if (drawable == nullptr)
            return fail (name + ": not an SVG drawing");

        std::vector<Contour> contours;
        collectShapes (*drawable, contours);
        if (contours.empty())
            return fail (name + ": draws nothing");

        const auto data = svgPathData (contours);
        const auto outline = outlineFromSvgData (data);
        const auto mismatch = coverageMismatch (*drawable, outline);
        if (mismatch > 0.01)
            return fail (name + ": the outline covers " + juce::String (mismatch * 100.0, 1)
                         + "% of the picture differently from the drawing (overlapping contours of one shape?)");

        const auto box = outline.getBounds();
        juce::String svg;
        svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" << svgNumber (box.getX()) << " " << svgNumber (box.getY())
            << " " << svgNumber (box.getWidth()) << " " << svgNumber (box.getHeight()) << "\">"
            << "<path d=\"" << data << "\"/></svg>\n";
        juce::MemoryBlock bytes (svg.toRawUTF8(), svg.getNumBytesAsUTF8());
        addEntry (paths, "PathGraphics/" + name + ".svg", bytes);
        outlines[name] = outline;
    }

    juce::StringArray lines;
    folder.getChildFile ("images.txt").readLines (lines);
    juce::ZipFile::Builder images;
    int imageCount = 0;

    for (const auto& raw : lines)
    {
        const auto line = raw.upToFirstOccurrenceOf ("#", false, false).trim();
        if (line.isEmpty())
            continue;

        auto fields = juce::StringArray::fromTokens (line, " \t", {});
        fields.removeEmptyStrings();
        if (fields.size() < 4 || ! fields[2].containsChar ('x'))
            return fail ("images.txt: cannot read \"" + line + "\"");

        const auto found = outlines.find (fields[1]);
        if (found == outlines.end())
            return fail ("images.txt: " + fields[0] + " names the icon " + fields[1] + ", which is not drawn");

        const int width = fields[2].upToFirstOccurrenceOf ("x", false, false).getIntValue();
        const int height = fields[2].fromFirstOccurrenceOf ("x", false, false).getIntValue();
        const auto colour = juce::Colour ((juce::uint32) fields[3].getHexValue64());
        const int inset = fields.size() > 4 ? fields[4].getIntValue() : 0;
        if (width <= 0 || height <= 0)
            return fail ("images.txt: " + fields[0] + " has no size");

        juce::MemoryOutputStream png;
        if (! juce::PNGImageFormat().writeImageToStream (renderFitted (found->second, width, height, inset, colour), png))
            return fail (fields[0] + ": the PNG encoder failed");
        addEntry (images, "Graphics/" + fields[0] + ".png", png.getMemoryBlock());
        ++imageCount;
    }

    if (imageCount == 0)
        return fail ("images.txt names no image");

    pathPack.getParentDirectory().createDirectory();
    imagePack.getParentDirectory().createDirectory();
    if (! writeZip (paths, pathPack))
        return fail ("cannot write " + pathPack.getFullPathName());
    if (! writeZip (images, imagePack))
        return fail ("cannot write " + imagePack.getFullPathName());
    return 0;
}
