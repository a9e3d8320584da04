#pragma once
// A lower layer's own header.
