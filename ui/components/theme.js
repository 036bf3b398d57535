.pragma library
// Colours, type and shapes shared by every screen.

var paper = "#FBF0D2"
var sand = "#F3E1B4"
var sandDark = "#D9C08C"
var card = "#FFFDF7"
var ink = "#2D3047"
var inkSoft = "#6B6E86"
var teal = "#1F9E89"
var tealDark = "#167A69"
var orange = "#F28B30"
var orangeDark = "#C96A16"
var red = "#E4572E"
var green = "#3BB273"
var violet = "#7B61C9"
var night = "#17324D"
var facebook = "#3D5A98"
var white = "#FFFFFF"
var shade = "#80102030"

var bodyFont = "Noto Sans Arabic"
var titleFont = "Noto Kufi Arabic"

var radius = 24
