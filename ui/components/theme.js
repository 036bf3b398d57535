.pragma library
// Colours, type and shapes shared by every screen. White labels on the
// button faces and text on the light surfaces keep at least 4.5:1 contrast;
// the focus ring is a dark line inside a white one, so that one of the two
// stands out on any background.

var paper = "#FBF0D2"
var sand = "#F3E1B4"
var sandDark = "#D9C08C"
var card = "#FFFDF7"
var ink = "#2D3047"
var inkSoft = "#55586F"
var teal = "#12806D"
var tealDark = "#0F6B5B"
var orange = "#BA5A0A"
var orangeDark = "#9E4A07"
var red = "#C4401B"
var green = "#1F8048"
var violet = "#7B61C9"
var night = "#17324D"
var facebook = "#3D5A98"
var white = "#FFFFFF"
var shade = "#80102030"
var focusInner = "#2D3047"
var focusOuter = "#FFFFFF"

var bodyFont = "Noto Sans Arabic"
var titleFont = "Noto Kufi Arabic"

var radius = 24

// The text size the student chose (1, 1.25 or 1.5): every font grows with it.
var textScale = 1.0
