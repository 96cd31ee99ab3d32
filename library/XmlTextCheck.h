#pragma once

#include <cstddef>

/** True when an XML text is UTF-8 and holds only what this plug-in's writers make of the markup
    the framework's parser can loop on without end: every '&' begins a well-formed reference (&amp;
    &lt; &gt; &quot; &apos;, &#digits; or &#xhex;), and a "<?" processing instruction appears only
    as the declaration before the first element. Readers of outside XML refuse other text before
    parsing it. */
bool isPlainXmlText (const char* text, size_t length) noexcept;
