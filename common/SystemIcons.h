#pragma once
// A process-wide list of file, folder and drive icons, addressed by index (the address box shows
// the icon of each address). GUI thread only.
#include <QIcon>
#include <QString>

class QWidget;

namespace wdx {

// Icon sizes.
constexpr int kIconSizeLarge = 0;
constexpr int kIconSizeSmall = 1;
constexpr int kIconSizeOpen = 2;
// Kinds of GetFileIconIndex.
constexpr int kIconKindDrive = 8;
constexpr int kIconKindFolder = 16;
constexpr int kIconKindFile = 32;

// Pixel size of an icon size: large and open 32, small 16.
int SystemIconPixelSize(int iconSize);

// Prepares a combo box or an item view (tree, list) to show icons of the list in the given size.
// Items then take their icon with SystemIcon(index).
void AttachSystemImageList(QWidget* control, int iconSize);

// Index of the icon for `name` in the list, or -1.
// Drive and folder kinds: the icon of a root path ("/", fewer than 4 characters) is asked for
// directly, any longer path gets the folder icon. Other kinds (file): one leading and one trailing
// double quote are removed; the icon is that of the extension (".HTM" ...), cached per upper-case
// extension, except ".EXE", which is never taken from the cache. An existing file gets its own icon,
// a name that does not exist the icon of its type as told by its name.
// Index 0 is the icon of an unknown document.
int GetFileIconIndex(int kind, const QString& name);

// The icon at `index`; a null icon for an index that is not in the list.
QIcon SystemIcon(int index);
int SystemIconCount();

} // namespace wdx
