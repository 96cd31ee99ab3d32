/*
 * Defines the lower-case words and phrases that name classification looks for in sample file and
 * folder names. Stem and word lists fit the two token matchers declared in NameClassification.h,
 * while phrase and marker lists are searched as substrings. Each list views a constant array of
 * literals with static lifetime, so copying a list copies no words. Without the header's extern
 * declarations these namespace-level constants would have internal linkage and other sources could
 * not link to them.
 */
#include "library/NameKeywords.h"

namespace NameKeywords
{
const KeywordList loopStems { "loop", "groove" };
const KeywordList fillWords { "fill", "fills", "roll", "rolls" };
// Under the stem rule only entries of 4 or more characters extend: "kick" also takes "kicker", but
// "kik" takes just itself and its plurals.
const KeywordList kitKickStems { "kick", "kik", "kck", "bassdrum" };
const KeywordList kitKickWords { "bd" };
const KeywordList kitClapStems { "clap", "handclap", "snare" };
const KeywordList kitClapWords { "sd", "sn" };
const KeywordList kitHatWords { "hat", "hh" };
const KeywordList fxOnlyWords { "fx", "sfx" };
const KeywordList fxDrumStems { "kick", "clap", "snare", "hihat" };
const KeywordList melodicStems { "synth", "chord", "piano", "organ", "pluck", "arpeggio", "rhodes",
                                 "melody", "melodic", "keyboard", "guitar", "riff", "vocal", "vox",
                                 "bassline", "subbass" };
const KeywordList melodicWords { "bass", "stab", "lead", "pad", "arp", "voc" };
const KeywordList drumLoopStems { "toploop", "drumloop", "fullloop", "beatloop", "breakbeat",
                                  "drumbreak", "drumgroove" };
const KeywordList drumLoopWords { "break", "tops", "toploops" };
const KeywordList loopKindWords { "top", "full", "drum", "beat" };

const KeywordList kickStems { "kick", "kik", "kck", "bassdrum", "bombo", "bumbo" };
const KeywordList kickWords { "bd", "kd" };
// Serves names that split the word: "Bass Drum" gives the tokens "bass" and "drum", and neither is
// in kickStems or kickWords.
const KeywordList bassDrumStems { "bass" };
const KeywordList bassDrumWords { "drum" };
// A stem matches only from the start of a token, so "handclap" needs its own entry beside "clap".
const KeywordList clapStems { "clap", "handclap", "snare", "clp", "snr", "rimshot" };
const KeywordList clapWords { "sd", "sn" };
const KeywordList hatStems { "hihat", "ohat", "chat", "openhat", "closedhat", "hhopen", "hhclosed", "openhihat",
                             "closehihat", "closedhihat" };
const KeywordList hatWords { "hat", "hh", "ohh", "chh" };
// "percussion" is 6 characters longer than "perc", beyond the 4 a stem allows, so both are listed;
// the same holds for "tamb" and "tambourine".
const KeywordList percStems { "perc", "percussion", "conga", "bongo", "shaker", "clave", "tamb",
                              "tambourine", "cowbell", "cymbal", "crash", "guiro", "cabasa", "agogo",
                              "triangle", "timbale", "maraca", "woodblock", "cajon", "djembe",
                              "darbuka", "tabla", "castanet", "whistle", "claves", "vibraslap",
                              "handdrum", "floortom", "racktom", "hitom", "hightom", "midtom", "lowtom" };
const KeywordList percWords { "rim", "tom", "ride", "snap", "click", "bell", "clack", "shak", "tick",
                              "stick", "block", "rack" };
// Each tom entry here and in tomWords is repeated in the percussion lists; keep them in step so
// that a tom is also found as percussion.
const KeywordList tomStems { "floortom", "racktom", "hitom", "hightom", "midtom", "lowtom" };
const KeywordList tomWords { "tom", "rack" };
const KeywordList vocalStems { "vocal", "vox", "voice", "acapella", "acappella", "spoken", "chant",
                               "choir", "choral", "singing", "speech", "phrase" };
// As a whole word "sing" leaves "single" alone; as a stem it would accept it, being only 2
// characters longer.
const KeywordList vocalWords { "voc", "adlib", "shout", "hey", "yeah", "rap", "sing", "talk" };
const KeywordList bassStems { "subbass", "bassline", "reese" };
const KeywordList bassWords { "bass", "sub", "808", "bs", "lowend" };
const KeywordList synthStems { "synth", "chord", "piano", "organ", "pluck", "arpeggio", "rhodes",
                               "melody", "melodic", "keyboard", "guitar", "wurli", "epiano", "riff" };
const KeywordList synthWords { "stab", "lead", "pad", "key", "arp", "string", "keys", "brass", "horn",
                               "flute", "gtr", "hook" };
const KeywordList fxStems { "riser", "impact", "sweep", "transition", "downlifter", "uplifter",
                            "lifter", "whoosh", "atmos", "atmosphere", "texture", "foley", "glitch",
                            "stutter", "vinyl", "crackle", "ambience", "ambient", "drone", "cinematic",
                            "explosion", "buildup" };
const KeywordList fxWords { "fx", "sfx", "effect", "noise", "reverse", "boom", "laser", "zap", "build" };
const KeywordList hatAbbreviationWords { "oh", "ch" };
const KeywordList fullDrumLoopWords { "amen", "beat", "groove" };
const KeywordList fullKitWords { "full" };
const KeywordList kitWords { "kit" };

// Sub-type lists refine a category already chosen, so each snare entry also stands in clapStems or
// clapWords.
const KeywordList snareStems { "snare", "snr", "rimshot" };
const KeywordList snareWords { "sd", "sn" };
const KeywordList snareBlockingClapStems { "clap", "clp" };
const KeywordList openHatStems { "openhat", "ohat", "hhopen", "openhihat" };
// "open" is absent from hatStems and hatWords: it can refine a hat but does not by itself make a
// name one.
const KeywordList openHatWords { "ohh", "oh", "open" };
const KeywordList closedHatStems { "closed", "closedhat", "chat", "hhclosed", "closehihat", "closedhihat" };
const KeywordList closedHatWords { "chh", "ch", "closed", "close" };
const KeywordList shakerStems { "shaker", "maraca", "cabasa" };
const KeywordList shakerWords { "shak" };
const KeywordList subBassStems { "subbass" };
const KeywordList subBassWords { "sub", "808" };
const KeywordList padChordStems { "chord" };
const KeywordList padChordWords { "pad", "pads" };
const KeywordList riserImpactStems { "riser", "impact", "sweep", "downlifter", "uplifter", "lifter",
                                     "whoosh", "transition" };

const KeywordList topLoopStems { "toploop" };
const KeywordList topLoopWords { "top", "tops" };

const KeywordList loopPhrases { "loop", " lp " };
// The spaces demand a whole word: " white noise " contains "hit" but not " hit ".
const KeywordList oneShotPhrases { "one shot", "oneshot", "one hit", " shot ", " shots ", " hit ",
                                   " hits " };
// Normalising turns "Groove_6-8" into " groove 6 8 ", which contains " 6 8 "; " 126 8 " does not.
const KeywordList oddMeterPhrases { " 6 8 ", " 12 8 ", " 3 4 ", " 5 4 ", " 7 8 ", " 9 8 ", " 7 4 ",
                                    " 5 8 " };
// An open end admits longer forms: "melod" finds melody and melodic, while " arp " keeps out
// "sharp".
const KeywordList melodicPhrases { "chord", "melod", "piano", "guitar", " arp ", " arps ", " lead ",
                                   " pluck", " keys ", " strings ", " brass ", " pop ", " vocal",
                                   " vox ", " synth ", " pad ", " pads ", " stab", " riff", " organ",
                                   " rhodes", " sax", " flute" };

// Separators still stand in text that is not normalised, so "_lp" and "-lp" take the place of " lp
// ".
const KeywordList loopFileMarkers { "loop", "groove", "_lp", "-lp" };
} // namespace NameKeywords
