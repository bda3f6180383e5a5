// comment
textures/test/blend
{
	skyParms - 512 -
	fogparms ( 1 0 0 ) 100
	{
		map $lightmap
		blendFunc filter
		rgbGen vertex
	}
}
textures/test/hidden
{
	surfaceparm nodraw
	surfaceparm nolightmap
}
